#include "tests/e2e/InputMethod.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Mozc's addon runs its conversion server as a child of fcitx5.
constexpr const char* kMozcServer = "mozc_server";

// A session bus that starts nothing by itself: with the system's session services
// a query for fcitx5 could start a second fcitx5 that takes its name. The address on
// the command line replaces the one listed here.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Mozc first and active from the start; Control+Space would switch it off.
constexpr const char* kProfile = R"([Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc
[Groups/0/Items/0]
Name=keyboard-us
Layout=
[Groups/0/Items/1]
Name=mozc
Layout=
[GroupOrder]
0=Default
)";

constexpr const char* kConfig = R"([Hotkey/TriggerKeys]
0=Control+space
[Behavior]
ActiveByDefault=True
PreloadInputMethod=True
)";

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string CommandOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

InputMethod::InputMethod(const XServer& x, const Account& account) : account_(account) {
    for (const char* tool : {"setpriv", "dbus-daemon", "fcitx5", "fcitx5-remote"}) {
        if (!OnPath(tool)) {
            error_ = std::string(tool) +
                     " is not installed: scripts/setup installs fcitx5, fcitx5-mozc, "
                     "fcitx5-frontend-qt6 and dbus-x11";
            return;
        }
    }
    // A program that cannot read its resources still starts: said here, before any key,
    // rather than as a mark that never shows.
    error_ = CannotRunBundle(account_, ExecutableFor(account_));
    if (error_.empty()) Start(x);
}

void InputMethod::Start(const XServer& x) {
    for (const char* sub : {"home", "config", "cache", "data", "state", "runtime"})
        fs::create_directories(dir_.path() / sub);
    Write(dir_.path() / "bus.conf", kBusConfig);
    Write(dir_.path() / "config" / "fcitx5" / "profile", kProfile);
    Write(dir_.path() / "config" / "fcitx5" / "config", kConfig);
    fs::permissions(dir_.path() / "runtime", fs::perms::owner_all);
    GiveTo(dir_.path(), account_);
    // Orphans of fcitx5 (Mozc's server) come to this process, which can reap them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    bus_ = std::make_unique<Background>(
        AsAccount(account_, {"dbus-daemon", "--nofork", "--nopidfile",
                             "--config-file=" + (dir_.path() / "bus.conf").string(),
                             "--address=unix:path=" + (dir_.path() / "runtime" / "bus").string()}),
        SessionEnv(), dir_.path() / "bus.log");
    if (!WaitFor(5s, [&] { return fs::exists(dir_.path() / "runtime" / "bus"); })) {
        error_ = "the session bus did not start";
        return;
    }
    Env env = SessionEnv();
    env["DISPLAY"] = x.Display();
    fcitx_ = std::make_unique<Background>(
        AsAccount(account_, {"fcitx5", "--disable=wayland,waylandim,notificationitem"}), env,
        dir_.path() / "fcitx5.log");
    // Mozc's addon starts its server once it is loaded, about 1.3 s after fcitx5.
    const bool mozc = WaitFor(15s, [&] {
        if (!fcitx_->Running()) return true;
        for (pid_t child : ChildrenOf(fcitx_->Pid()))
            if (CommandOf(child) == kMozcServer) return true;
        return false;
    });
    if (!fcitx_->Running())
        error_ = "fcitx5 ended at once:\n" + Log();
    else if (!mozc)
        error_ =
            "fcitx5 did not start Mozc (is fcitx5-mozc installed? scripts/setup installs "
            "it):\n" +
            Log();
}

InputMethod::~InputMethod() {
    // Mozc's server outlives fcitx5: end it first, while it is still fcitx5's child.
    // fcitx5 leaves it unreaped; as the subreaper this process takes it over then.
    std::vector<pid_t> servers;
    if (fcitx_) servers = ChildrenOf(fcitx_->Pid());
    for (pid_t server : servers) StopOther(server);
    fcitx_.reset();
    for (pid_t server : servers) waitpid(server, nullptr, WNOHANG);
    bus_.reset();
}

Env InputMethod::SessionEnv() const {
    const fs::path d = dir_.path();
    return {{"HOME", (d / "home").string()},
            {"XDG_CONFIG_HOME", (d / "config").string()},
            {"XDG_CACHE_HOME", (d / "cache").string()},
            {"XDG_DATA_HOME", (d / "data").string()},
            {"XDG_STATE_HOME", (d / "state").string()},
            {"XDG_RUNTIME_DIR", (d / "runtime").string()},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (d / "runtime" / "bus").string()},
            {"LANG", "C.UTF-8"}};
}

Env InputMethod::ClientEnv() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_.path() / "runtime" / "bus").string()},
            {"XMODIFIERS", "@im=fcitx"},
            {"QT_IM_MODULE", "fcitx"},
            {"GTK_IM_MODULE", "fcitx"},
            {"LANG", "C.UTF-8"}};
}

std::string InputMethod::Remote(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"fcitx5-remote"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Trimmed(Run(AsAccount(account_, argv), SessionEnv(), 5s).output);
}

bool InputMethod::WaitUntilServing(std::chrono::milliseconds timeout) {
    if (!error_.empty()) return false;
    return WaitFor(timeout, [&] { return Remote({}) == "2" && Remote({"-n"}) == "mozc"; });
}

bool InputMethod::WaitUntilServing(const std::string& program, std::chrono::milliseconds timeout) {
    if (!error_.empty()) return false;
    // The controller's DebugInfo lists each input context on a line of its own:
    // "IC [id] program:NAME frontend:dbus cap:... focus:1".
    const std::regex focused("program:" + program + " .*focus:1");
    return WaitFor(timeout, [&] {
        const std::string info = Run(AsAccount(account_, {"dbus-send", "--session", "--print-reply",
                                                          "--dest=org.fcitx.Fcitx5", "/controller",
                                                          "org.fcitx.Fcitx.Controller1.DebugInfo"}),
                                     SessionEnv(), 5s)
                                     .output;
        return std::regex_search(info, focused) && Remote({}) == "2" && Remote({"-n"}) == "mozc";
    });
}

std::string InputMethod::Log() const {
    std::ifstream in(dir_.path() / "fcitx5.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

OtherClient::OtherClient(const XServer& x, const InputMethod& im) {
    // A copy the account can run wherever the build is.
    const fs::path program = dir_.path() / kProgram;
    fs::copy_file(SORVANE_E2E_OTHER_CLIENT, program);
    fs::create_directories(dir_.path() / "runtime");
    fs::permissions(dir_.path() / "runtime", fs::perms::owner_all);
    GiveTo(dir_.path(), im.account());
    Env env = im.ClientEnv();
    env["DISPLAY"] = x.Display();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["HOME"] = dir_.path().string();
    env["XDG_RUNTIME_DIR"] = (dir_.path() / "runtime").string();
    process_ = std::make_unique<Background>(AsAccount(im.account(), {program.string()}), env,
                                            dir_.path() / "output.txt");
    window_ = FindWindow(x, process_->Pid());
}

std::string OtherClient::Text() const {
    std::ifstream in(dir_.path() / "output.txt");
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("text: ", 0) == 0) text = line.substr(6);
    return text;
}

}  // namespace e2e
