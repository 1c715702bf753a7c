#pragma once
// The multi-line text control. Its events are hooks that the window fills; a hook left
// empty does nothing and lets the control behave as a plain QPlainTextEdit.
//
// KeyDown sees every key press before the text changes (Return and Tab included) with
// the key as text: the typed characters, or a control character for keys that type
// none (Return 13, Enter 3, Tab 9, Backspace 8, Escape 27, Delete 127, arrows 28-31),
// and the modifier keys recorded with the key's event: those held when it was pressed
// (a key handled late, after the program was busy, may find them let go by then).
// Returning true consumes the key. A modifier key pressed alone raises no KeyDown.
//
// Opening and Closing are raised by the window that holds the control (QtWindow):
// Opening once before the window is first shown, Closing when the window closes.
//
// The contextual menu: ConstructContextualMenu gets an empty base menu (a menu-item
// tree, platform/MenuItem.h) and the click position to fill; when the base menu then
// holds items it is shown, and a chosen item that no handler of its own takes goes to
// ContextualMenuItemSelected. With no hook, or a base menu left empty, the standard
// editing menu is shown.
//
// Input methods: text being composed (the preedit) shows at the caret but is not yet
// part of the text; CommitComposition makes it part. The Closing hook runs after it, so
// whatever closes the area keeps what the user was composing; a mouse press and the
// contextual menu come after it too, so they act on the text as it shows. Losing the
// keyboard (a focus-out, the window deactivated) commits it too, once. The geometry
// the area reports to an input method is in the area's own coordinates, so a candidate
// window is placed beside the line being composed.
//
// Pasted and dropped data (the paste keys, the Edit menu's Paste, a middle click, a drop)
// come in as plain text only, as typed text does: a CR or CR LF in it becomes one line
// end. Data that holds no plain text inserts nothing and leaves the text as it was.
#include <QColor>
#include <QMenu>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <string>

#include "platform/Keyboard.h"
#include "platform/MenuItem.h"

class QAction;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace platform {

class SpacedTextLayout;
class SubstituteGlyphLayout;
class TextOverlay;

class DesktopTextArea : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit DesktopTextArea(QWidget* parent = nullptr);
    ~DesktopTextArea() override;

    std::function<bool(DesktopTextArea& area, const QString& key, const Keyboard::Modifiers& held)>
        KeyDown;
    // Whether the keyboard has gone to another window, asked when an input method
    // drops the composition: the X server's input focus tells (false where it cannot).
    std::function<bool(const DesktopTextArea& area)> KeyboardElsewhere;
    std::function<void(DesktopTextArea& area)> Opening;
    std::function<void(DesktopTextArea& area)> Closing;
    std::function<bool(DesktopTextArea& area, DesktopMenuItem& base, int x, int y)>
        ConstructContextualMenu;
    std::function<bool(DesktopTextArea& area, DesktopMenuItem* item)> ContextualMenuItemSelected;

    // Raised by the window. Closing commits the composition first.
    void RaiseOpening();
    void RaiseClosing();

    // Text being composed through an input method at the caret; empty when none.
    QString Composition() const;
    // Makes the composition part of the text, as the input method would commit it, and
    // leaves the input method with nothing composed. Nothing happens without one.
    void CommitComposition();
    // The text as it would read with the composition committed at the caret, without
    // asking the input method: for when it cannot be asked (the display is gone).
    QString TextWithComposition() const;

    // QPlainTextEdit answers in its viewport's coordinates; input methods ask in the
    // widget's. The second form is the one Qt invokes by name with an argument.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

    // The text exactly as typed, lines joined by LF: every line break the view shows
    // reads as LF. (QPlainTextEdit's own plain-text view turns no-break spaces into
    // spaces, which would change what is sent and saved.)
    QString Text() const;
    // The selected text, the same way.
    QString SelectedText() const;
    // Text and colours as the window's code sets them.
    void SetText(const QString& text) { setPlainText(text); }
    QColor BackgroundColor() const;
    void SetBackgroundColor(const QColor& color);
    QColor TextColor() const;
    void SetTextColor(const QColor& color);
    // Lines are this many times their natural height apart (1.0: single spacing).
    double LineSpacing() const;
    void SetLineSpacing(double spacing);
    // Whether a line's natural height includes the font's leading (the layout
    // manager's setting; an installed substitute-glyph layout brings its own).
    bool UsesFontLeading() const;
    void SetUsesFontLeading(bool uses);
    // Scrolls so that the line with the caret is wholly in sight. Qt's own scrolling
    // can leave a line that is spaced apart partly below the view, so the area calls
    // this itself after every edit and caret move, and after a resize, a font change
    // and a spacing change.
    void KeepCaretLineInSight();

    // While true the selection is not shown when the area's window is inactive.
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool hide);

    // The text's font by PostScript name. The name is kept exactly as set (it is what
    // the settings store); the text shows in the font it names, else in the nearest
    // installed face of a macOS Japanese font (QtFonts' NearestInstalledFace), else in
    // a font with Japanese glyphs.
    const std::string& FontName() const { return fontName_; }
    void SetFontName(const std::string& postScriptName);
    // The text's size in points, one point to a logical pixel (QtFonts' SetFontPoints).
    // The font shows it in whole pixels; FontSize answers the size exactly as set, as
    // the settings store it.
    double FontSize() const;
    void SetFontSize(double points);
    // A size at which a line of text in the area's font shows whole in its view, below
    // the document's top margin: FontSize when a line shows at it, else the largest
    // such size in whole points (at least 1). The line is Latin and Japanese text, so a
    // font without Japanese counts with the face that draws Japanese for it. The view's
    // height is the one the area's own size gives, already before the area is shown.
    double FontSizeShowingALine() const;
    // The font a PostScript name shows in at size: that font, else its nearest
    // installed face, else one with Japanese glyphs, else the application's font.
    static QFont ResolveFont(const std::string& postScriptName, double size);

    // Drawn over the text after each paint of it; nullptr removes it.
    void setTextOverlay(std::shared_ptr<TextOverlay> overlay);
    const std::shared_ptr<TextOverlay>& textOverlay() const { return overlay_; }

    // The substitute-glyph layout the view draws with: replacing it installs a painter
    // for it as the overlay; null removes both. The layout is shared, so a change to it
    // (its font, its show switch) shows at the next paint.
    void replaceLayoutManager(std::shared_ptr<SubstituteGlyphLayout> layout);
    const std::shared_ptr<SubstituteGlyphLayout>& layoutManager() const { return layout_; }

    // The contextual menu for a request at pos (viewport coordinates), built as the
    // class comment says; the caller shows it. Never null.
    std::unique_ptr<QMenu> BuildContextualMenu(const QPoint& pos);
    // Hands a chosen item of a menu from BuildContextualMenu to the hook; false when
    // there is none or it declines.
    bool ContextualMenuChosen(DesktopMenuItem* item);

    // The key text KeyDown receives for event.
    static QString KeyText(const QKeyEvent& event);
    // Shift, Control, Alt and the like alone type nothing and raise no KeyDown.
    static bool IsModifierKey(const QKeyEvent& event);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    std::string fontName_;
    double fontSize_ = 0;  // as SetFontSize got it; 0 before
    // Applies change to a copy of the palette and sets it only when it differs: paint
    // code sets the colours on every paint, and an unchanged palette must not schedule
    // another paint.
    void ChangePalette(const std::function<void(QPalette&)>& change);
    void KeepScrollRangeInText();
    // Makes composition part of the text at the caret, as typed, without the input method.
    void TakeComposition(const QString& composition);
    // Turns event, an input method's drop of the composition, into its commit when the
    // keyboard has gone elsewhere.
    void KeepCompositionDroppedOnLeaving(QInputMethodEvent& event);
    // Drops from event the input method's own commit of what the area committed on
    // leaving, when that is what it brings.
    void ForgetCommitOnLeaving(QInputMethodEvent& event);
    int LastTopLine() const;

    SpacedTextLayout* spaced_ = nullptr;
    std::shared_ptr<TextOverlay> overlay_;
    std::shared_ptr<SubstituteGlyphLayout> layout_;
    bool hideSelection_ = false;
    // What the area committed itself as the keyboard went elsewhere, until the input
    // method's own commit of it, or anything else, comes.
    QString committedOnLeaving_;
};

}  // namespace platform
