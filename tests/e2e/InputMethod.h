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

}  // namespace e2e
