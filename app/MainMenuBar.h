#pragma once
// The application's one menu bar: a File menu and an Edit menu. The application and
// the editor window both install the same object.
#include <memory>

#include "platform/MenuItem.h"

class MainMenuBar : public platform::DesktopMenuBar {
  public:
    // Builds the File menu, then the Edit menu.
    MainMenuBar();
    // Builds the File menu: Close, a separator, Quit.
    void Untitled0();
    // Builds the Edit menu: Undo, Redo, a separator, Cut, Copy, Paste, Delete,
    // Select All, a separator, Find.
    void Untitled1();

  private:
    void Constructor();
};

// The single menu bar, created and built on the first call.
std::shared_ptr<MainMenuBar> GetMainMenuBar();
