#include "platform/qt/DesktopTextArea.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>

#include "platform/Fonts.h"
#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/Menus.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/SpacedTextLayout.h"
#include "platform/qt/SubstituteGlyphOverlay.h"
#include "platform/qt/TextOverlay.h"
#include "platform/qt/X11Keyboard.h"

namespace platform {

DesktopTextArea::DesktopTextArea(QWidget* parent) : QPlainTextEdit(parent) {
    // A document of its own, laid out with line spacing; the view takes the layout as
    // its plain-text layout (it is one).
    auto* document = new QTextDocument(this);
    spaced_ = new SpacedTextLayout(document);
    document->setDocumentLayout(spaced_);
    setDocument(document);
    // Qt's view scrolls by whole lines and picks its top line as if each line began
    // where the one before ends; with space between lines that choice can leave the
    // caret's line partly below the view, and its scroll range can stop short of the
    // line that must be on top (or, when no whole line fits, go one line past the
    // last). The range is therefore set here from the lines' real heights, and after
    // each edit or caret move the caret's line is brought wholly into sight here.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &DesktopTextArea::KeepScrollRangeInText);
    connect(this, &QPlainTextEdit::textChanged, this, &DesktopTextArea::KeepScrollRangeInText);
    connect(this, &QPlainTextEdit::textChanged, this, &DesktopTextArea::KeepCaretLineInSight);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &DesktopTextArea::KeepCaretLineInSight);
    KeyboardElsewhere = [](const DesktopTextArea& area) {
        QWindow* window = area.window()->windowHandle();
        return window && platform::KeyboardElsewhere(*window).value_or(false);
    };
}

// The view scrolls no further than needed to show the last line whole: the top line
// at most is the first from which every line to the end fits the view (the last line
// itself when not even it fits). So removing lines at the end brings back the lines
// before them instead of leaving the view half empty.
void DesktopTextArea::KeepScrollRangeInText() {
    QScrollBar* bar = verticalScrollBar();
    const int top = LastTopLine();
    if (bar->maximum() != top) bar->setMaximum(std::max(bar->minimum(), top));
}

// Walks back from the document's end, only as far as one view's height reaches.
int DesktopTextArea::LastTopLine() const {
    const int lines = document()->lineCount();
    const int last = std::max(0, lines - 1);
    const qreal view = viewport()->height();
    qreal below = 0;    // from the document's end up to the block's top
    int first = lines;  // lines before the block being looked at
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.isVisible()) continue;
        const qreal height = spaced_->blockBoundingRect(block).height();
        const QTextLayout* layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        first -= std::max(1, count);
        for (int i = count - 1; i >= 0; --i) {
            // From where the view starts with this line on top to the document's end:
            // the view begins a block's later line right under the line before it,
            // with the space between them.
            const qreal start = i == 0 ? 0 : layout->lineAt(i - 1).naturalTextRect().bottom();
            if (below + height - start > view) return std::min(last, first + i + 1);
        }
        below += height;
    }
    return 0;
}

void DesktopTextArea::SetLineSpacing(double spacing) {
    spaced_->setLineSpacing(spacing);
    KeepCaretLineInSight();
}

double DesktopTextArea::LineSpacing() const {
    return spaced_->lineSpacing();
}

void DesktopTextArea::SetUsesFontLeading(bool uses) {
    spaced_->setUsesFontLeading(uses);
    KeepCaretLineInSight();
}

bool DesktopTextArea::UsesFontLeading() const {
    return spaced_->usesFontLeading();
}

void DesktopTextArea::KeepCaretLineInSight() {
    ensureCursorVisible();
    // Down a line at a time while the caret's line ends below the view and is not the
    // top line yet.
    QScrollBar* bar = verticalScrollBar();
    const int viewBottom = viewport()->height();
    for (int step = 0; step < document()->lineCount(); ++step) {
        const QRect caret = cursorRect();
        if (caret.bottom() < viewBottom || caret.top() <= 0 || bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + 1);
    }
}

void DesktopTextArea::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    spaced_->setViewHeight(viewport()->height());
    KeepCaretLineInSight();
}

void DesktopTextArea::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) KeepCaretLineInSight();
}

DesktopTextArea::~DesktopTextArea() = default;

void DesktopTextArea::RaiseOpening() {
    if (Opening) Opening(*this);
}

void DesktopTextArea::RaiseClosing() {
    CommitComposition();
    if (Closing) Closing(*this);
}

QString DesktopTextArea::Composition() const {
    const QTextLayout* layout = textCursor().block().layout();
    return layout ? layout->preeditAreaText() : QString();
}

QString DesktopTextArea::TextWithComposition() const {
    QString text = Text();
    const QTextBlock block = textCursor().block();
    const QTextLayout* layout = block.layout();
    if (layout && !layout->preeditAreaText().isEmpty())
        text.insert(block.position() + layout->preeditAreaPosition(), layout->preeditAreaText());
    return text;
}

void DesktopTextArea::CommitComposition() {
    const QString composition = Composition();
    if (composition.isEmpty()) return;
    // Once the keyboard has gone elsewhere, the input method serves whatever has it
    // now: asked to commit, it would commit there, or drop, and asked to reset, fcitx5
    // commits here later a second time. It drops the composition of its own accord.
    if (QGuiApplication::focusObject() != this) {
        TakeComposition(composition);
        committedOnLeaving_ = composition;
        return;
    }
    const QString before = Text();
    // Input methods differ here: some commit what they show when asked to, fcitx5 does
    // when it is reset, some drop it on a reset. So: ask for the commit, then
    // have the input method forget the composition, and take what it showed as typed
    // unless it has been committed by then (or when no input method answers at all).
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    inputMethod->commit();
    if (Composition().isEmpty()) return;
    inputMethod->reset();
    if (Composition().isEmpty() && Text() != before) return;
    TakeComposition(composition);
}

// An input method may drop what is being composed when another window takes the
// keyboard (fcitx5 does, as the other window's input context gains the focus), and the
// drop can reach the area before Qt has got to the focus-out queued for its window.
// A drop that comes when the keyboard is already elsewhere is that leaving: what was
// composed is committed where it stood instead. Other drops (Escape, the last
// character deleted) stay drops.
void DesktopTextArea::KeepCompositionDroppedOnLeaving(QInputMethodEvent& event) {
    if (!event.commitString().isEmpty() || !event.preeditString().isEmpty()) {
        ForgetCommitOnLeaving(event);
        return;
    }
    const QString composition = Composition();
    if (composition.isEmpty() || !KeyboardElsewhere || !KeyboardElsewhere(*this)) return;
    event.setCommitString(composition);
}

// fcitx5 with Mozc commits the composition itself when its input context loses the
// focus, after the area has committed it on leaving: the first commit that follows, of
// just that text with nothing composed meanwhile, has already been made. Anything else
// composed or committed ends the wait for it.
void DesktopTextArea::ForgetCommitOnLeaving(QInputMethodEvent& event) {
    if (committedOnLeaving_.isEmpty()) return;
    if (event.commitString() == committedOnLeaving_ && event.preeditString().isEmpty() &&
        Composition().isEmpty())
        event.setCommitString(QString());
    committedOnLeaving_.clear();
}

void DesktopTextArea::TakeComposition(const QString& composition) {
    QInputMethodEvent commit;
    commit.setCommitString(composition);
    QCoreApplication::sendEvent(this, &commit);
}

namespace {

// Moves a point or rectangle by offset; other values stay as they are.
QVariant Translated(const QVariant& value, const QPointF& offset) {
    switch (value.typeId()) {
        case QMetaType::QPointF:
            return value.toPointF() + offset;
        case QMetaType::QPoint:
            return value.toPoint() + offset.toPoint();
        case QMetaType::QRectF:
            return value.toRectF().translated(offset);
        case QMetaType::QRect:
            return value.toRect().translated(offset.toPoint());
        default:
            return value;
    }
}

}  // namespace

QVariant DesktopTextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    return inputMethodQuery(query, QVariant());
}

QVariant DesktopTextArea::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
    // Only these come from the text's layout, in viewport coordinates; the clip
    // rectangle QPlainTextEdit already gives in the widget's.
    if (query != Qt::ImCursorRectangle && query != Qt::ImAnchorRectangle &&
        query != Qt::ImCursorPosition)
        return QPlainTextEdit::inputMethodQuery(query, argument);
    // The viewport sits inside the frame and the margins.
    const QPointF offset = viewport()->pos();
    return Translated(QPlainTextEdit::inputMethodQuery(query, Translated(argument, -offset)),
                      offset);
}

QColor DesktopTextArea::BackgroundColor() const {
    return palette().color(QPalette::Base);
}

void DesktopTextArea::SetBackgroundColor(const QColor& color) {
    ChangePalette([&](QPalette& p) {
        p.setColor(QPalette::Base, color);
        p.setColor(QPalette::Window, color);
    });
}

QColor DesktopTextArea::TextColor() const {
    return palette().color(QPalette::Text);
}

void DesktopTextArea::SetTextColor(const QColor& color) {
    ChangePalette([&](QPalette& p) { p.setColor(QPalette::Text, color); });
}

void DesktopTextArea::SetHideSelection(bool hide) {
    hideSelection_ = hide;
    ChangePalette([](QPalette&) {});
}

void DesktopTextArea::ChangePalette(const std::function<void(QPalette&)>& change) {
    QPalette p = palette();
    change(p);
    // An inactive window paints its selection in the Inactive group's colours: the
    // area's own colours hide it, the style's show it.
    const QPalette style = QApplication::palette(this);
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               hideSelection_ ? p.color(QPalette::Active, QPalette::Base)
                              : style.color(QPalette::Inactive, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               hideSelection_ ? p.color(QPalette::Active, QPalette::Text)
                              : style.color(QPalette::Inactive, QPalette::HighlightedText));
    if (p != palette()) setPalette(p);
}

namespace {

// A family that draws Japanese: a Noto CJK JP family when there is one, else the
// first family the database lists for Japanese; empty when none has Japanese glyphs.
QString JapaneseFamily() {
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString& preferred :
         {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
          QStringLiteral("Noto Serif CJK JP")}) {
        if (families.contains(preferred)) return preferred;
    }
    for (const QString& family : families) {
        if (!QFontDatabase::isPrivateFamily(family)) return family;
    }
    return {};
}

}  // namespace

QFont DesktopTextArea::ResolveFont(const std::string& postScriptName, double size) {
    if (const auto found = FontWithName(postScriptName, size)) return ToQFont(*found);
    if (auto nearest = NearestInstalledFace(postScriptName, size)) return *nearest;
    QFont font = QApplication::font();
    const QString japanese = JapaneseFamily();
    if (!japanese.isEmpty()) font.setFamilies({japanese});
    SetFontPoints(font, size);
    return font;
}

void DesktopTextArea::SetFontName(const std::string& postScriptName) {
    fontName_ = postScriptName;
    const QFont resolved = ResolveFont(postScriptName, FontSize());
    // Only the face changes: size and the shaping settings stay as they were.
    QFont f = font();
    f.setFamilies(resolved.families().isEmpty() ? QStringList{resolved.family()}
                                                : resolved.families());
    f.setStyleName(resolved.styleName());
    setFont(f);
}

double DesktopTextArea::FontSize() const {
    // The size as set while the font still shows it; a font set another way counts at
    // the size it shows in.
    if (fontSize_ > 0 && font().pixelSize() == FontPixelsForPoints(fontSize_)) return fontSize_;
    return FontPoints(font());
}

void DesktopTextArea::SetFontSize(double points) {
    if (!(points > 0)) return;
    fontSize_ = points;
    QFont f = font();
    SetFontPoints(f, points);
    setFont(f);
}

namespace {
// The height of one line of Latin and Japanese text in font at pixels.
qreal LineHeight(QFont font, int pixels, bool withLeading) {
    font.setPixelSize(pixels);
    QTextLayout layout(QStringLiteral("Ag\u3042\u6F22"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    line.setLeadingIncluded(withLeading);
    return line.height();
}
}  // namespace

double DesktopTextArea::FontSizeShowingALine() const {
    // The viewport takes its height from the area's only when the area is shown.
    const qreal room =
        contentsRect().marginsRemoved(viewportMargins()).height() - document()->documentMargin();
    const bool withLeading = UsesFontLeading();
    const auto fits = [&](int pixels) {
        return pixels <= kLargestFontPixels && LineHeight(font(), pixels, withLeading) <= room;
    };
    // The size in use is measured alone when it is no larger than the view: the
    // common case, with the font the text needs anyway. Any other is searched for.
    const int inUse = FontPixelsForPoints(FontSize());
    if (inUse <= room && fits(inUse)) return FontSize();
    // Doubling up to the first size that does not fit, then halving the gap: only
    // sizes up to twice the answer are measured, never the huge ones at which a
    // font's metrics overflow.
    int fitting = 0;
    int tooLarge = 1;
    while (fits(tooLarge)) {
        fitting = tooLarge;
        tooLarge *= 2;
    }
    while (tooLarge - fitting > 1) {
        const int middle = fitting + (tooLarge - fitting) / 2;
        (fits(middle) ? fitting : tooLarge) = middle;
    }
    if (inUse <= fitting) return FontSize();
    return std::max(fitting, 1);
}

void DesktopTextArea::setTextOverlay(std::shared_ptr<TextOverlay> overlay) {
    overlay_ = std::move(overlay);
    viewport()->update();
}

namespace {
// The document keeps its paragraph ends as U+2029, and a pasted or set line separator
// (U+2028) shows as a line break too: both read as LF. Everything else is the text as
// typed.
QString WithLineFeeds(QString text) {
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}
}  // namespace

QString DesktopTextArea::Text() const {
    return WithLineFeeds(document()->toRawText());
}

QString DesktopTextArea::SelectedText() const {
    return WithLineFeeds(textCursor().selectedText());
}

void DesktopTextArea::replaceLayoutManager(std::shared_ptr<SubstituteGlyphLayout> layout) {
    layout_ = std::move(layout);
    // The new layout manager's own leading setting lays the lines out from now on.
    if (layout_) SetUsesFontLeading(layout_->usesFontLeading());
    setTextOverlay(layout_ ? std::make_shared<SubstituteGlyphOverlay>(layout_) : nullptr);
}

QString DesktopTextArea::KeyText(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
            return QString(QChar(13));
        case Qt::Key_Enter:
            return QString(QChar(3));
        case Qt::Key_Tab:
            return QString(QChar(9));
        case Qt::Key_Backspace:
            return QString(QChar(8));
        case Qt::Key_Escape:
            return QString(QChar(27));
        case Qt::Key_Delete:
            return QString(QChar(127));
        case Qt::Key_Left:
            return QString(QChar(28));
        case Qt::Key_Right:
            return QString(QChar(29));
        case Qt::Key_Up:
            return QString(QChar(30));
        case Qt::Key_Down:
            return QString(QChar(31));
        default:
            return event.text();
    }
}

bool DesktopTextArea::IsModifierKey(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
    }
}

bool DesktopTextArea::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::InputMethod:
            KeepCompositionDroppedOnLeaving(*static_cast<QInputMethodEvent*>(event));
            break;
        // The focus-out that comes with a deactivation may come before or after it;
        // whichever is first commits, the other finds nothing composed.
        case QEvent::WindowDeactivate:
            CommitComposition();
            break;
        default:
            break;
    }
    // Before QPlainTextEdit's own handling, which would already insert the character
    // or move the focus on Tab.
    if (event->type() == QEvent::KeyPress && KeyDown) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsModifierKey(*key) &&
            KeyDown(*this, KeyText(*key), ToKeyboardModifiers(key->modifiers()))) {
            key->accept();
            return true;
        }
        // Option-Return and Shift-Return are a line break like Return alone: a new
        // paragraph. (QPlainTextEdit would drop the first and put a line separator,
        // U+2028, for the second.)
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool breaksLine = modifiers == Qt::AltModifier || modifiers == Qt::ShiftModifier;
        if (isReturn && breaksLine && !isReadOnly()) {
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
            key->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

namespace {
// Whether format is one of the two plain-text forms QMimeData::text() reads, both as
// UTF-8: "text/plain;charset=utf-8" (GTK programs and xclip offer only that one, its
// parameter spelled in either case and with spaces at times) or bare "text/plain".
bool IsPlainText(QString format, bool withCharset) {
    format = format.toLower().remove(QLatin1Char(' '));
    return format ==
           (withCharset ? QLatin1String("text/plain;charset=utf-8") : QLatin1String("text/plain"));
}

// The plain-text form of source, empty when it has none; the one with the charset
// named first, as QMimeData::text() takes it. Only these forms: text() also makes text
// of a list of URLs.
QString PlainTextOf(const QMimeData* source) {
    if (!source) return {};
    const QStringList formats = source->formats();
    for (const bool withCharset : {true, false}) {
        for (const QString& format : formats) {
            if (!IsPlainText(format, withCharset)) continue;
            const QString text = QString::fromUtf8(source->data(format));
            if (!text.isEmpty()) return text;
        }
    }
    return {};
}
}  // namespace

// Every paste and drop comes through these two, whatever brought it. Qt's own handling
// is not safe here: given data with no formats at all (what an X clipboard or primary
// selection that no program owns yields) it reads past an empty list and the program
// dies with the user's text. So only the plain-text form is taken; data without one,
// or with an empty one, changes nothing (a selection stays, a drag is refused).
bool DesktopTextArea::canInsertFromMimeData(const QMimeData* source) const {
    return !isReadOnly() && !PlainTextOf(source).isEmpty();
}

// Inserted through the cursor as the settings menu's load is, which makes each CR LF
// and lone CR one line end; the paste replaces the selection and is one undo step.
void DesktopTextArea::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) return;
    const QString text = PlainTextOf(source);
    if (text.isEmpty()) return;
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void DesktopTextArea::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!overlay_) return;
    QPainter painter(viewport());
    overlay_->paint(*this, painter, event->rect());
}

std::unique_ptr<QMenu> DesktopTextArea::BuildContextualMenu(const QPoint& pos) {
    if (ConstructContextualMenu) {
        auto base = std::make_shared<DesktopMenuItem>();
        ConstructContextualMenu(*this, *base, pos.x(), pos.y());
        if (base->Count() > 0) {
            auto menu = std::make_unique<QMenu>(this);
            QPointer<DesktopTextArea> self(this);
            qt::AppendMenuItems(*menu, base, [self](DesktopMenuItem& item) {
                return self && self->ContextualMenuChosen(&item);
            });
            return menu;
        }
    }
    return std::unique_ptr<QMenu>(createStandardContextMenu(pos));
}

bool DesktopTextArea::ContextualMenuChosen(DesktopMenuItem* item) {
    if (!ContextualMenuItemSelected) return false;
    return ContextualMenuItemSelected(*this, item);
}

// A press with any button, and a double-click, first commits what is being composed
// where it stands, so the click then acts on the text as it shows. Left to
// QPlainTextEdit, a left press drops the preedit from view while the input method may
// still hold it and commit it later at the new caret; other buttons leave it composing.
// The committed text lays out as its preedit did, so the click still falls on the
// character under the pointer.
void DesktopTextArea::mousePressEvent(QMouseEvent* event) {
    CommitComposition();
    QPlainTextEdit::mousePressEvent(event);
}

void DesktopTextArea::mouseDoubleClickEvent(QMouseEvent* event) {
    CommitComposition();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

// Losing the keyboard, to another window or to a popup, commits what is being composed
// where it stands, as a window that stops being key does on macOS. A contextual menu
// has committed it before it opens.
void DesktopTextArea::focusOutEvent(QFocusEvent* event) {
    CommitComposition();
    QPlainTextEdit::focusOutEvent(event);
}

void DesktopTextArea::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is built from, and its choices act on, the text with the composition in
    // it; the menu key asks without a press.
    CommitComposition();
    // A chosen item reaches its handler through its action, before exec returns.
    std::unique_ptr<QMenu> menu = BuildContextualMenu(event->pos());
    menu->exec(event->globalPos());
    event->accept();
}

}  // namespace platform
