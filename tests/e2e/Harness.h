#pragma once
// Helpers for end-to-end tests: a private Xvfb server per test, the bundle's program
// started in it with temporary XDG folders and an environment the test extends,
// xdotool to find, type into and click the window, ImageMagick for screenshots.
//
//   e2e::XServer x;                        // its own display, picked by Xvfb
//   e2e::WindowManager wm(x);              // only where a test wants one
//   e2e::Program sorvane(x, {{"SORVANE_HOST_STATE", path}});
//   std::string window = e2e::FindWindow(x, sorvane.Pid());
//   e2e::Focus(x, window);
//   e2e::Type(x, "text");
//   e2e::Screenshot(x, window, "name");    // build/e2e-artifacts/name.png
//   e2e::ClickPicture(x, window);
//   std::optional<int> status = sorvane.WaitForExit(5s);
//
// Every process started here is ended by its own id when its owner goes.
//
// Processes can run as an unprivileged account (Account, AsAccount): some servers, like
// an input method's, refuse to run as root, and the tests may run as root.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;
namespace fs = std::filesystem;

struct CommandResult {
    int status = -1;     // exit status; -1 when killed for taking too long or not started
    std::string output;  // standard output
};

// Runs argv (no shell) with extra variables added to this process's environment and
// waits at most timeout.
CommandResult Run(const std::vector<std::string>& argv, const Env& extra = {},
                  std::chrono::milliseconds timeout = 20s);

// A user the tests run processes as; its folders must belong to it.
struct Account {
    uid_t uid;
    gid_t gid;
};
// The traditional unprivileged account, present on every Debian system.
constexpr Account kNobody{65534, 65534};
// An account without root's rights: nobody when the tests run as root, else the user
// who runs them.
Account Unprivileged();
// argv run as account, with no supplementary groups (through setpriv); unchanged when
// account is the one running the tests.
std::vector<std::string> AsAccount(const Account& account, std::vector<std::string> argv);
// Makes path and everything under it belong to account.
void GiveTo(const fs::path& path, const Account& account);

// The built program, in its bundle (Contents/MacOS/Sorvane).
fs::path BuiltExecutable();
// What keeps account from running the bundle whose executable is given: every part of
// its Contents the account cannot read, or cannot enter or run, checked as the account
// does. A sentence for a failure message; empty when nothing does.
std::string CannotRunBundle(const Account& account, const fs::path& executable);
// The executable to start as account: executable itself when account is the one running
// the tests, else the one in a copy of its bundle that belongs to account. Another
// account may be unable to read a checkout only its owner can enter (root's home), and
// a program that runs without its resources shows neither its picture nor its marks.
// The copy is made once per process and removed when the process ends.
fs::path ExecutableFor(const Account& account, const fs::path& executable = BuiltExecutable());

// A process that runs while the object lives, started with argv and extra variables,
// its output and errors going to log. Ended by its id (TERM, then KILL) at the latest
// when the object goes.
class Background {
  public:
    Background(const std::vector<std::string>& argv, const Env& extra, const fs::path& log);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    pid_t Pid() const { return pid_; }
    bool Running();
    void Stop();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Polls ready every `every` until it holds (true) or timeout passes (false).
bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& ready,
             std::chrono::milliseconds every = 50ms);

// The processes whose parent is pid, by their ids.
std::vector<pid_t> ChildrenOf(pid_t pid);
// Ends a process that is not our child (TERM, then KILL after timeout).
void StopOther(pid_t pid, std::chrono::milliseconds timeout = 2s);

// A folder removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A private X server (Xvfb) on a free display. With several monitors, its screen is
// that many monitors of width x height side by side, from the left at 0 (as RandR's
// monitors, which Qt and the window manager both take as screens).
class XServer {
  public:
    explicit XServer(int width = 1280, int height = 800, int monitors = 1);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // ":N"
    const std::string& Display() const { return display_; }
    // Extra environment for a client of this server.
    Env ClientEnv() const { return {{"DISPLAY", display_}}; }
    // Ends the server now, under its clients.
    void Stop();

  private:
    void SplitIntoMonitors(int width, int height, int monitors);

    pid_t pid_ = -1;
    std::string display_;
};

// How a window manager's screen edges hold a window dragged against them: a little
// (Openbox's own setting), or not at all, so the window goes past them as far as the
// pointer takes it.
enum class EdgeResistance { Default, None };

// A window manager (Openbox) on the server while it lives; fails the test when it has
// not taken charge of the screen within timeout.
class WindowManager {
  public:
    explicit WindowManager(const XServer& x, std::chrono::milliseconds timeout = 10s,
                           EdgeResistance edges = EdgeResistance::Default);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

  private:
    TempDir home_;
    pid_t pid_ = -1;
};

// Where the program keeps its preferences and its autosaved text, given the folders
// named by XDG_CONFIG_HOME and XDG_CACHE_HOME.
inline fs::path PrefsFileIn(const fs::path& configHome) {
    return configHome / "Sorvane" / "Sorvane.pref";
}
inline fs::path AutoSaveFileIn(const fs::path& cacheHome) {
    return cacheHome / "com.velmora.sorvane" / "AutoSave.txt";
}

// The built program, started at construction with:
//   DISPLAY of the server, QT_QPA_PLATFORM=xcb, HOME and XDG_CONFIG_HOME,
//   XDG_CACHE_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR in a temporary folder, then extra
//   (which may replace any of them).
//   With an account the program runs as that account, from a copy of its bundle that
//   the account can read (ExecutableFor), and its folders belong to it.
//   Its standard error goes to a file that Stderr reads, or with
//   ErrorOutput::ClosedPipe into a pipe whose reader has gone (a terminal that closed).
enum class ErrorOutput { File, ClosedPipe };
class Program {
  public:
    Program(const XServer& x, const Env& extra = {},
            const std::optional<Account>& account = std::nullopt,
            const fs::path& executable = BuiltExecutable(), ErrorOutput errors = ErrorOutput::File);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit status once the process has ended within timeout; nullopt while it
    // runs. A process ended by a signal gives 128 + the signal number.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();

    // The temporary folders the program was given.
    fs::path ConfigHome() const { return home_.path() / "config"; }
    fs::path CacheHome() const { return home_.path() / "cache"; }
    fs::path DataHome() const { return home_.path() / "data"; }
    // HOME and the XDG folders: passed to another Program, it starts as the same user.
    Env SameUser() const;
    // What the program wrote to standard error so far.
    std::string Stderr() const;

  private:
    TempDir home_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The program's visible windows (xdotool window ids): the strip, and any menu,
// popover or message box it shows.
std::vector<std::string> VisibleWindows(const XServer& x, pid_t pid);
// The program's visible window (xdotool window id); fails the test when none appears
// within timeout.
std::string FindWindow(const XServer& x, pid_t pid, std::chrono::milliseconds timeout = 15s);
// Gives the window the keyboard focus (there is no window manager to do it).
void Focus(const XServer& x, const std::string& window);
// Activates the window through the window manager, as a window switcher does.
void Activate(const XServer& x, const std::string& window);
// Types text into the focused window.
void Type(const XServer& x, const std::string& text);
// Presses keys as xdotool names them ("Return", "alt+Return").
void Key(const XServer& x, const std::string& keys);
// Holds keys down (xdotool names, "alt ctrl") until KeyUp; works before any window
// exists, so a program can be started with them held.
void KeyDown(const XServer& x, const std::string& keys);
void KeyUp(const XServer& x, const std::string& keys);
// Holds modifier keys down while it lives: every key pressed meanwhile carries them, as
// a chord like "alt+Return" does. The program judges a key by the modifiers recorded
// with it, so they may be let go before a busy program gets to the key.
class HeldKeys {
  public:
    HeldKeys(const XServer& x, std::string keys) : x_(x), keys_(std::move(keys)) {
        KeyDown(x_, keys_);
    }
    ~HeldKeys() { KeyUp(x_, keys_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

  private:
    const XServer& x_;
    std::string keys_;
};
// Puts the pointer at (px, py) on the screen.
void MovePointer(const XServer& x, int px, int py);
// Clicks a mouse button (1 left, 2 middle, 3 right, 4 and 5 the wheel up and down) at
// (px, py) inside the window.
void ClickButton(const XServer& x, const std::string& window, int px, int py, int button);
// Clicks the left button at (px, py) inside the window.
void Click(const XServer& x, const std::string& window, int px, int py);
// Clicks the strip's picture (its left end, in the content below the title band): the
// user's way to close the strip.
void ClickPicture(const XServer& x, const std::string& window);
// Clicks the right button there (asks for the contextual menu).
void RightClick(const XServer& x, const std::string& window, int px, int py);
// A point on the screen.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};
// Presses the left button at (px, py) inside the window, moves the pointer by (dx, dy)
// in a few steps and lets go; with `flickTo`, the pointer goes there on the screen at
// once after the release, as a quick hand throws it on.
void Drag(const XServer& x, const std::string& window, int px, int py, int dx, int dy,
          std::optional<ScreenPoint> flickTo = std::nullopt);
// A window's rectangle on the screen, as the X server has it.
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};
Geometry WindowGeometry(const XServer& x, const std::string& window);
std::ostream& operator<<(std::ostream& out, const Geometry& g);
// The window's picture, kept as build/e2e-artifacts/<name>.png; returns the path.
fs::path Screenshot(const XServer& x, const std::string& window, const std::string& name);
// The whole screen's picture (every window, popovers included), kept like Screenshot.
fs::path ScreenshotScreen(const XServer& x, const std::string& name);
// The strip window's picture, kept like Screenshot, once the strip shows in it: taken
// again until the grey column at its left end is drawn with the picture in it. A strip
// just mapped may not be painted yet, and a check that something does not show means
// nothing before it is. Fails the test when the strip is not drawn within timeout.
fs::path PaintedScreenshot(const XServer& x, const std::string& window, const std::string& name,
                           std::chrono::milliseconds timeout = 10s);
// The first visible window whose name is exactly name, or empty.
std::string FindWindowNamed(const XServer& x, const std::string& name);

// ImageMagick -fx conditions for a pixel: plainly red (the pink marks and the error
// text), and dark (text on a light background).
extern const char* const kRedPixel;
extern const char* const kDarkPixel;
// How many pixels in a rectangle of a PNG are plainly red.
long CountRedPixels(const fs::path& png, int left, int top, int width, int height);
// How many pixels in a rectangle of a PNG are dark (text on a light background).
long CountDarkPixels(const fs::path& png, int left, int top, int width, int height);
// The smallest rectangle holding every pixel of area (picture coordinates) that meets
// condition; nullopt when none does.
std::optional<Geometry> PixelBox(const fs::path& png, const Geometry& area, const char* condition);
// Darkest and lightest intensity (0 black .. 1 white) in a rectangle of a PNG.
struct Intensity {
    double darkest = 1;
    double lightest = 0;
};
Intensity MeasureIntensity(const fs::path& png, int left, int top, int width, int height);

}  // namespace e2e
