#pragma once
// A desktop session manager for end-to-end tests: the X11 session-management protocol
// (XSMP, through libSM) on a local socket only, serving one client. It does what a
// session manager does at logout: asks the client to save (SaveYourself with
// shutdown), waits for the client to say it is done, then tells it to die.
//
//   e2e::SessionManager sm;
//   ASSERT_TRUE(sm.Error().empty()) << sm.Error();
//   e2e::Program sorvane(x, sm.ClientEnv());
//   ASSERT_TRUE(sm.WaitForClient(10s));
//   sm.AskToSaveAtLogout();
//   std::optional<bool> saved = sm.WaitForSaveDone(10s);   // the client's answer
//   sm.Die();
//
// It works in the calling thread, only while one of its calls waits.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"

namespace e2e {

class SessionManager {
  public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Empty once it listens; else why it does not.
    const std::string& Error() const { return error_; }
    // SESSION_MANAGER for a client.
    Env ClientEnv() const { return {{"SESSION_MANAGER", address_}}; }

    // Waits until a client has connected and registered.
    bool WaitForClient(std::chrono::milliseconds timeout);
    // Sends the registered client SaveYourself as a logout does: save everything, the
    // session is shutting down, no interaction. False when no client is registered.
    bool AskToSaveAtLogout();
    // Waits for the client's SaveYourselfDone: its success flag, or nullopt when it did
    // not answer in time or went away.
    std::optional<bool> WaitForSaveDone(std::chrono::milliseconds timeout);
    // Tells the client to end, when it is still connected.
    void Die();

    // libSM calls these through their manager data.
    struct Client;

  private:
    // Handles what arrives until done holds (true) or timeout passes (false).
    bool Pump(std::chrono::milliseconds timeout, const std::function<bool()>& done);
    void Close();

    std::string error_;
    std::string address_;
    int listenCount_ = 0;
    void* listenObjs_ = nullptr;       // IceListenObj*
    std::vector<int> localListeners_;  // indexes into the listen objects
    Client* client_ = nullptr;
};

}  // namespace e2e
