#pragma once
// A real Japanese input method for end-to-end tests: fcitx5 with Mozc serving one X
// server, with its own session bus and folders.
//
// Mozc's server will not run as root (it exits, and fcitx5 then passes keys through
// raw), so the bus, fcitx5 and the program that types through them all run as one
// unprivileged account (nobody, when the tests run as root). The X server may stay root.
//
//   e2e::XServer x;
//   e2e::InputMethod im(x);
//   ASSERT_TRUE(im.Error().empty()) << im.Error();
//   e2e::Program sorvane(x, im.ClientEnv(), im.account());
//   ... focus the window, then ASSERT_TRUE(im.WaitUntilServing(5s)) << im.Log();
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"

namespace e2e {

class InputMethod {
  public:
    explicit InputMethod(const XServer& x, const Account& account = Unprivileged());
    ~InputMethod();
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;

    // Empty once the bus and fcitx5 run and Mozc's server has started; else what is
    // missing or what failed, the program's bundle being closed to the account included.
    const std::string& Error() const { return error_; }
    const Account& account() const { return account_; }
    // The variables a program needs to type through it.
    Env ClientEnv() const;
    // Waits until the focused window's input context is active with Mozc, the check
    // fcitx5-remote offers ("2" and "mozc").
    bool WaitUntilServing(std::chrono::milliseconds timeout);
    // The same, once the focused input context is one of the program named so (its
    // executable's name): another program's own one may not exist before it first
    // has the keyboard.
    bool WaitUntilServing(const std::string& program, std::chrono::milliseconds timeout);
    // fcitx5's log so far, for failure messages.
    std::string Log() const;

  private:
    void Start(const XServer& x);
    Env SessionEnv() const;
    std::string Remote(const std::vector<std::string>& args) const;

    Account account_;
    TempDir dir_;
    std::string error_;
    std::unique_ptr<Background> bus_;
    std::unique_ptr<Background> fcitx_;
};

// Another program typing through the same input method, as the same account in the same
// session: a bare Qt text window, to give the keyboard to while the strip composes.
class OtherClient {
  public:
    // Its executable's name.
    static constexpr const char* kProgram = "OtherClient";
    // Fails the test when its window does not show.
    OtherClient(const XServer& x, const InputMethod& im);
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;
    // Its window (xdotool window id); empty when it did not show.
    const std::string& Window() const { return window_; }
    // Its text as it last changed, on one line (a line end as a backslash and n, a
    // backslash doubled); empty while it has none.
    std::string Text() const;

  private:
    TempDir dir_;
    std::unique_ptr<Background> process_;
    std::string window_;
};

}  // namespace e2e
