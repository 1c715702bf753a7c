#pragma once
// The editor strip: the program's only window. A thin tool window that stays on top,
// with the settings picture at its left end and the text area filling the rest.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MyPopover.h"
#include "app/MyToolbar.h"
#include "platform/MenuItem.h"
#include "platform/qt/DesktopCanvas.h"
#include "platform/qt/DesktopTextArea.h"
#include "platform/qt/QtWindow.h"

class Window1 : public platform::QtWindow {
    Q_OBJECT
  public:
    Window1();
    ~Window1() override;

    // The window's one instance: created (and shown) when there is none.
    static Window1& Instance();
    // The instance when one exists, else nullptr.
    static Window1* Existing();

    platform::DesktopTextArea* TextArea1() const { return textArea1_; }
    platform::DesktopCanvas* Canvas1() const { return canvas1_; }
    MyToolbar* MyToolbar1() const { return myToolbar1_; }
    MyPopover& MyPopover1() { return myPopover1_; }

    // The window's menu bar (the application's one MainMenuBar) and its items by name.
    std::shared_ptr<platform::DesktopMenuBar> MenuBar() const;
    void SetMenuBar(std::shared_ptr<platform::DesktopMenuBar> bar);
    std::shared_ptr<platform::DesktopMenuItem> EditMenu() const { return Menu("EditMenu"); }
    std::shared_ptr<platform::DesktopMenuItem> EditFind() const {
        return Item("EditMenu", "EditFind");
    }
    std::shared_ptr<platform::DesktopMenuItem> UntitledSeparator() const {
        return Item("EditMenu", "UntitledSeparator");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditSelectAll() const {
        return Item("EditMenu", "EditSelectAll");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditClear() const {
        return Item("EditMenu", "EditClear");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditPaste() const {
        return Item("EditMenu", "EditPaste");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditCopy() const {
        return Item("EditMenu", "EditCopy");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditCut() const {
        return Item("EditMenu", "EditCut");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditSeparator1() const {
        return Item("EditMenu", "EditSeparator1");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditRedo() const {
        return Item("EditMenu", "EditRedo");
    }
    std::shared_ptr<platform::DesktopMenuItem> EditUndo() const {
        return Item("EditMenu", "EditUndo");
    }
    std::shared_ptr<platform::DesktopMenuItem> FileMenu() const { return Menu("FileMenu"); }
    std::shared_ptr<platform::DesktopMenuItem> FileQuit() const {
        return Item("FileMenu", "FileQuit");
    }
    std::shared_ptr<platform::DesktopMenuItem> FileSeparator1() const {
        return Item("FileMenu", "FileSeparator1");
    }
    std::shared_ptr<platform::DesktopMenuItem> FileClose() const {
        return Item("FileMenu", "FileClose");
    }

    // Control events.
    void TextArea1_Opening(platform::DesktopTextArea& area);
    bool Canvas1_MouseDown(platform::DesktopCanvas& canvas, int x, int y);

    // The settings menu of the text area (Window1_ContextMenu.cpp).
    bool TextArea1_ConstructContextualMenu(platform::DesktopTextArea& area,
                                           platform::DesktopMenuItem& base, int64_t x, int64_t y);
    bool TextArea1_ContextualMenuItemSelected(platform::DesktopTextArea& area,
                                              platform::DesktopMenuItem* item);
    // A strip 38 high along the bottom of the usable area (Window1_Position.cpp).
    void Reset();
    // Width conversion of ASCII digits and letters (Window1_Width.cpp).
    static std::string RepAll2Zen(const std::string& text);
    static std::string RepAll2Han(const std::string& text);
    static std::string ReplaceFastAllB(const std::string& source, const std::string& find,
                                       const std::string& replacement);
    // Opening, closing and the send key (Window1_Opening.cpp, Window1_Send.cpp).
    void TextArea1_Closing(platform::DesktopTextArea& area);
    // The session manager asks for everything to be saved (a checkpoint, or a logout
    // that may still be cancelled): keeps the text, what is being composed and the
    // settings as the closing would, and the strip stays open. False when the text
    // could not be kept; a box says so.
    bool SaveForSession();
    // The session is over: the program ends now, whatever the strip can keep. Keeps
    // what the closing would, without a box; a text that cannot be kept goes to a last
    // copy (SaveLastCopy). Returns the program's exit status: 0, or kTextNotKept.
    int KeepAtSessionEnd() noexcept;
    // The process is ending from inside while the strip is open (the display has gone
    // away): as KeepAtSessionEnd, without the display.
    int KeepWithoutDisplay() noexcept;
    // The exit status of a program that ended without keeping its text in the autosave.
    static constexpr int kTextNotKept = 1;
    bool TextArea1_KeyDown(platform::DesktopTextArea& area, const QString& key,
                           const platform::Keyboard::Modifiers& held);
    void Run();
    void BasicInvisible(platform::DesktopTextArea& area);
    // The second half of BasicInvisible, run once the strip is on screen: the glyph
    // font activated and set on the layout at the text's size, and the marks shown.
    static void ShowInvisibleCharacters(platform::DesktopTextArea& area);
    void AddMenuHandlers();
    bool _WindowAdjustPosition_Action();
    static void ShowAlertBooting();
    // Runs the handler registered for a menu item name; false when there is none or it
    // leaves the choice unhandled.
    bool HandleMenuItem(const std::string& name);

  protected:
    void Event_Opening() override;
    void Event_Closing() override;
    void Event_Restored() override;
    void closeEvent(QCloseEvent* event) override;

    void Event_Paint(platform::Graphics& g, const std::vector<QRect>& areas) override;
    void Event_Activated() override;
    void Event_Deactivated() override;

  private:
    std::shared_ptr<platform::DesktopMenuItem> Menu(const char* name) const;
    std::shared_ptr<platform::DesktopMenuItem> Item(const char* menu, const char* name) const;

    void Layout();
    void CreateControls();
    void CreateControls0();

    MyToolbar* myToolbar1_ = nullptr;
    platform::DesktopTextArea* textArea1_ = nullptr;
    platform::DesktopCanvas* canvas1_ = nullptr;
    MyPopover myPopover1_;

    // Whether the window is active, as the activation events last said.
    bool IsActive = false;

    // Opening, closing and the send key.
    void InstallMainRoadHandlers();
    // The window's rectangle and font into the settings state, for saving.
    void RecordSettings();
    // Records and writes the settings; a failure is said in a box.
    void SaveSettings();
    std::map<std::string, std::function<bool()>> menuHandlers_;
    bool sent_ = false;           // the text has gone to the host
    bool sending_ = false;        // a send request is under way
    bool savedForClose_ = false;  // this close has already kept the text
    bool textChanged_ = false;    // the text has been changed since the opening
};
