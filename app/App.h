#pragma once
// The application object: version data, the quit-on-last-window setting, the About
// panel and the one place where an exception that leaves an event handler ends up.
#include <QApplication>
#include <QPointer>
#include <chrono>
#include <memory>
#include <string>

#include "platform/MenuItem.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"

namespace platform {
class QtWindow;
}
class Window1;

class App : public QApplication {
    Q_OBJECT
  public:
    App(int& argc, char** argv);
    ~App() override;

    // The running application object; nullptr when the application is not an App.
    static App* Instance();

    // Version data, stored with the object; nothing reads it back but the About panel.
    static constexpr int MajorVersion = 1;
    static constexpr int MinorVersion = 2;
    static constexpr int BugVersion = 0;
    static constexpr int NonReleaseVersion = 106;
    static constexpr int StageCode = 0;
    static constexpr const char* Version = "1.2.0";
    static constexpr const char* Copyright = "Copyright \u00A9 2026 Velmora";
    static constexpr const char* PackageInfo = "";

    // When true, closing the program's last window quits it. Qt's own rule ignores
    // tool windows, so the App watches its windows itself (WatchWindow).
    bool AllowAutoQuit() const { return allowAutoQuit_; }
    void SetAllowAutoQuit(bool allow);

    // The application's menu bar: the one MainMenuBar, which the window shares.
    std::shared_ptr<platform::DesktopMenuBar> MenuBar() const;
    void SetMenuBar(std::shared_ptr<platform::DesktopMenuBar> bar);

    // The About panel: name, version and copyright. Returns at once.
    void ShowAbout();

    // Start-up after the object exists: when another instance of the program already
    // runs for this user, it is brought to the front and Run returns 0 at once.
    // Otherwise the Opening event and the late start-up step (the default window) are
    // queued, then the event loop runs. Returns its exit code: 0 after Quit, the
    // window's close, a termination signal or the session's end; Window1::kTextNotKept
    // when the session ended with a text that could not be kept in the autosave.
    int Run();

    // How long a second start waits for the running instance to come to the front.
    static constexpr std::chrono::milliseconds kInstanceAnswerLimit{5000};
    // Shown by a second start when the running instance does not answer in time.
    static constexpr const char* kInstanceNotAnswering =
        "Sorvaneはすでに起動していますが、応答がありません。"
        "入力中のテキストを守るため、新しいウインドウは開きません。";
    // Shown before the strip opens when nothing can keep a second strip from opening.
    static constexpr const char* kInstanceUnguarded =
        "Sorvaneがほかに起動していないことを確かめられません。"
        "Sorvaneを2つ開くと、最後に閉じたウインドウのテキストだけが残ります。";

    // A window of the program whose closing may end it.
    void WatchWindow(platform::QtWindow* window);

    // What a later start asks for: every window of the program that is open, whatever
    // state it is in (minimized, hidden), shows as a normal window again, then the
    // program comes to the front. False when there is no such window (the program is
    // still opening or is closing): nothing is shown then.
    bool ShowOpenWindowsInFront();

    // Every event passes here: an exception that leaves a handler is reported in a
    // message box and the program goes on; nothing the user typed is touched.
    bool notify(QObject* receiver, QEvent* event) override;

    // The message shown for an exception with the text what.
    static std::string ExceptionMessage(const std::string& what);

  protected:
    virtual void Event_Opening();

  private:
    void ReportException(const std::string& what);
    void QuitIfNoWindowLeft();
    bool HasOpenWindow() const;
    // Claims the single instance; false when this process is to end with status.
    bool ClaimInstance(int& status);

    bool allowAutoQuit_ = false;
    bool errorQueued_ = false;
    bool quitWaitsForError_ = false;
    std::unique_ptr<platform::SingleInstance> instance_;
    std::unique_ptr<platform::SessionEnd> sessionEnd_;
    // The strip Run opened, for the session's end to reach.
    QPointer<Window1> strip_;
};
