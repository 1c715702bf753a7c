#include "app/Window1.h"

#include <QPointer>
#include <QTextCursor>

#include "app/MainMenuBar.h"
#include "app/Pictures.h"
#include "platform/qt/Appearance.h"
#include "platform/qt/Graphics.h"
#include "platform/qt/Menus.h"
#include "platform/qt/Responders.h"

namespace {

// The one window. Made with the first window, so exit() destroys it before the exit
// handlers registered earlier run; it forgets the window then, so that nothing that
// asks afterwards finds a window through a destroyed static that merely still holds it.
struct CurrentWindow {
    QPointer<Window1> window;
    ~CurrentWindow() { window.clear(); }
};

QPointer<Window1>& Current() {
    static CurrentWindow current;
    return current.window;
}

}  // namespace

Window1::Window1() {
    if (!Current()) Current() = this;
    Layout();
    CreateControls();
    InstallMainRoadHandlers();
    AddMenuHandlers();
}

Window1::~Window1() = default;

Window1& Window1::Instance() {
    if (!Current()) {
        auto* window = new Window1();
        window->show();
    }
    return *Current();
}

Window1* Window1::Existing() {
    return Current().data();
}

std::shared_ptr<platform::DesktopMenuBar> Window1::MenuBar() const {
    return platform::qt::InstalledMenuBar(*this);
}

void Window1::SetMenuBar(std::shared_ptr<platform::DesktopMenuBar> bar) {
    platform::qt::InstallMenuBar(*this, std::move(bar));
}

std::shared_ptr<platform::DesktopMenuItem> Window1::Menu(const char* name) const {
    auto bar = MenuBar();
    return bar ? bar->Child(name) : nullptr;
}

std::shared_ptr<platform::DesktopMenuItem> Window1::Item(const char* menu, const char* name) const {
    auto parent = Menu(menu);
    return parent ? parent->Child(name) : nullptr;
}

void Window1::Layout() {
    // No background colour of its own: the platform's window background shows.
    SetMenuBar(GetMainMenuBar());
    // The window takes performClose: from the menu's Close item.
    platform::qt::AttachWindowResponder(*this);
    SetWidth(600);
    SetHeight(38);
    SetMinimumSize(200, 38);
    SetMaximumSize(32000, 32000);
    // Type 7: a floating tool window, which on macOS takes typing without activating
    // the program. X11 has no such window; there it is activated when clicked.
    SetWindowType(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(QString());
    SetHasStandardButton(0, true);
    SetHasStandardButton(1, false);
    SetHasStandardButton(2, false);
    SetResizeable(true);
}

void Window1::CreateControls() {
    CreateControls0();
}

void Window1::CreateControls0() {
    myToolbar1_ = new MyToolbar(this);
    myToolbar1_->setObjectName("MyToolbar1");
    myToolbar1_->setEnabled(true);
    SetToolbar(myToolbar1_);

    textArea1_ = new platform::DesktopTextArea(this);
    textArea1_->setObjectName("TextArea1");
    textArea1_->SetBackgroundColor(QColor(0xFF, 0xFF, 0xFF));
    textArea1_->SetTextColor(QColor(0x00, 0x00, 0x00));
    textArea1_->setFrameShape(QFrame::NoFrame);
    PlaceControl(textArea1_, QRect(28, -30, 572, 67), {true, true, true, true});
    textArea1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea1_->setTabChangesFocus(false);
    textArea1_->setFocusPolicy(Qt::StrongFocus);
    textArea1_->setReadOnly(false);
    textArea1_->setPlaceholderText(QString());
    textArea1_->setToolTip(QString());
    textArea1_->SetHideSelection(true);
    textArea1_->SetLineSpacing(1.5);
    textArea1_->Opening = [this](platform::DesktopTextArea& area) { TextArea1_Opening(area); };
    textArea1_->ConstructContextualMenu = [this](platform::DesktopTextArea& area,
                                                 platform::DesktopMenuItem& base, int x, int y) {
        return TextArea1_ConstructContextualMenu(area, base, x, y);
    };
    textArea1_->ContextualMenuItemSelected = [this](platform::DesktopTextArea& area,
                                                    platform::DesktopMenuItem* item) {
        return TextArea1_ContextualMenuItemSelected(area, item);
    };
    // Undo, Redo, Select All and Find of the menu bar act on the text area.
    platform::qt::AttachTextAreaResponder(*textArea1_);

    canvas1_ = new platform::DesktopCanvas(this);
    canvas1_->setObjectName("Canvas1");
    canvas1_->SetBackdrop(IconSetting());
    PlaceControl(canvas1_, QRect(10, 2, 15, 20), {true, true, false, false});
    canvas1_->setToolTip(QString());
    canvas1_->MouseDown = [this](platform::DesktopCanvas& canvas, int x, int y) {
        return Canvas1_MouseDown(canvas, x, y);
    };

    setTabOrder(textArea1_, canvas1_);

    // The rect form of the popover writes in the text area's current font.
    myPopover1_.editorFontName = [this] { return textArea1_->FontName(); };
}

void Window1::TextArea1_Opening(platform::DesktopTextArea& area) {
    area.SetText(QStringLiteral("あ"));
    area.SetText(QString());
    textChanged_ = false;  // the user has not changed anything yet
    // A line is as high as its font's ascent and descent, without the font's leading.
    area.SetUsesFontLeading(false);
    // The text view does no automatic substitution, correction or detection of its own
    // and keeps plain text only. What is left is the letter shaping: no kerning and
    // no ligatures. A letter spacing of exactly 100 % changes no advance but makes the
    // shaper leave the ligatures out.
    QFont font = area.font();
    font.setKerning(false);
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    area.setFont(font);
}

bool Window1::Canvas1_MouseDown(platform::DesktopCanvas&, int, int) {
    close();
    return false;
}

void Window1::Event_Activated() {
    IsActive = true;
    Refresh(true);
}

void Window1::Event_Deactivated() {
    IsActive = false;
    Refresh(true);
}

void Window1::Event_Paint(platform::Graphics& g, const std::vector<QRect>&) {
    const bool dark = platform::IsDarkMode();
    const QColor black(0x00, 0x00, 0x00);
    const QColor white(0xFF, 0xFF, 0xFF);

    TextArea1()->SetBackgroundColor(dark ? black : white);
    TextArea1()->SetTextColor(dark ? white : black);

    const double left = TextArea1()->x();
    g.DrawingColor = dark ? black : white;
    g.FillRectangle(left, 0, g.Width(), g.Height());

    g.DrawingColor = dark ? black : QColor(0xD0, 0xD0, 0xD0);
    g.DrawLine(left - 1, 0, left - 1, g.Height());

    // The invisible-character marks are in the system pink of this appearance.
    if (const auto& lm = TextArea1()->layoutManager()) {
        const platform::RGBAColor pink = platform::SystemPinkColor();
        if (lm->textColor() != pink) {
            lm->setTextColor(pink);
            TextArea1()->viewport()->update();
        }
    }

    if (IsActive)
        Canvas1()->SetBackdrop(dark ? IconSettingDarkMode() : IconSetting());
    else
        Canvas1()->SetBackdrop(IconSettingBack());
}
