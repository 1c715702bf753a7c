/*
 * Runs a session manager on libSM and libICE that serves one client, entirely in the calling
 * thread. The constructor makes ICE and SM errors non-fatal, starts libSM with NewClient as its
 * new-client hook, and listens. It keeps only the listeners whose connection string is local and
 * builds the client's address from them. Pump is the only place input is read: it accepts the
 * first connection, then lets IceProcessMessages dispatch to the callbacks, which record
 * registration, the save answer and closure in the shared Client. The waits run Pump until a test
 * on that state holds; AskToSaveAtLogout and Die send at once and need a registered client.
 */
#include "tests/e2e/SessionManager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace e2e {

// State shared by SessionManager and the libSM callbacks, reached through the manager data
// pointer; saveDone stays empty until an answer arrives after the latest AskToSaveAtLogout.
struct SessionManager::Client {
    IceConn ice = nullptr;
    SmsConn sms = nullptr;
    bool registered = false;
    bool closed = false;
    std::optional<bool> saveDone;
};

namespace {

// Only clients on this machine reach the local socket it lists.
Bool AcceptLocalClient(char* /*hostname*/) {
    return True;
}

// libICE's default handlers end the whole process on a broken connection.
void IgnoreIoError(IceConn) {}
// With the I/O handler returning, a broken connection shows up as a failed IceProcessMessages,
// which Pump treats as the client closing.
void IgnoreIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void IgnoreSmsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) {}

using Client = SessionManager::Client;
// Valid only while client_ lives, since the same pointer is given to SmsInitialize and to every
// callback in NewClient.
Client& Of(SmPointer data) {
    return *static_cast<Client*>(data);
}

// Any ID the client offers is dropped and a fresh one is assigned; the fixed ID is used only when
// generation fails, and setting registered ends WaitForClient.
Status RegisterClient(SmsConn conn, SmPointer data, char* previousId) {
    free(previousId);
    char* id = SmsGenerateClientID(conn);
    char fallback[] = "1sorvane-e2e-client";
    SmsRegisterClientReply(conn, id ? id : fallback);
    free(id);
    Of(data).registered = true;
    return 1;
}

// Interaction is granted at once, so a client that asks never blocks.
void InteractRequest(SmsConn conn, SmPointer, int) {
    SmsInteract(conn);
}
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void SaveYourselfPhase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}
// Any nonzero Bool counts as success; a set value ends WaitForSaveDone.
void SaveYourselfDone(SmsConn, SmPointer data, Bool success) {
    Of(data).saveDone = success != False;
}
// Only marks the client; Pump sees the flag after processing and tears the connection down.
void CloseConnection(SmsConn, SmPointer data, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    Of(data).closed = true;
}
// Properties are freed and never stored, so GetProperties always returns an empty list.
void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    free(props);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) free(names[i]);
    free(names);
}
void GetProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

// Runs when a client opens the session protocol; it stores the SmsConn and gives every callback
// the same Client, and returning 1 accepts it.
Status NewClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                 char** /*failureReason*/) {
    Of(data).sms = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client = {RegisterClient, data};
    callbacks->interact_request = {InteractRequest, data};
    callbacks->interact_done = {InteractDone, data};
    callbacks->save_yourself_request = {SaveYourselfRequest, data};
    callbacks->save_yourself_phase2_request = {SaveYourselfPhase2Request, data};
    callbacks->save_yourself_done = {SaveYourselfDone, data};
    callbacks->close_connection = {CloseConnection, data};
    callbacks->set_properties = {SetProperties, data};
    callbacks->delete_properties = {DeleteProperties, data};
    callbacks->get_properties = {GetProperties, data};
    return 1;
}

}  // namespace

SessionManager::SessionManager() : client_(new Client) {
    // A client that has gone away makes the next write fail, not end the tests.
    signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(IgnoreIoError);
    IceSetErrorHandler(IgnoreIceError);
    SmsSetErrorHandler(IgnoreSmsError);
    // Starting empty keeps the error readable even when a failure writes no message.
    char why[256] = "";
    if (!SmsInitialize("Sorvane e2e", "1", NewClient, client_, AcceptLocalClient, sizeof why,
                       why)) {
        error_ = std::string("SmsInitialize: ") + why;
        return;
    }
    IceListenObj* objs = nullptr;
    if (!IceListenForConnections(&listenCount_, &objs, sizeof why, why)) {
        error_ = std::string("IceListenForConnections: ") + why;
        return;
    }
    listenObjs_ = objs;
    // The address lists only the local socket: no client on another machine is served.
    for (int i = 0; i < listenCount_; ++i) {
        char* name = IceGetListenConnectionString(objs[i]);
        const std::string address = name ? name : "";
        free(name);
        // Prefix test: "local/…" passes, while "tcp/…" is skipped and never polled.
        if (address.rfind("local/", 0) != 0) continue;
        IceSetHostBasedAuthProc(objs[i], AcceptLocalClient);
        // The index lets Pump map a poll entry back to its listen object.
        localListeners_.push_back(i);
        // Several local listeners are joined with commas, the list form SESSION_MANAGER takes.
        address_ += (address_.empty() ? "" : ",") + address;
    }
    if (address_.empty()) error_ = "no local listening socket";
}

SessionManager::~SessionManager() {
    Close();
    if (listenObjs_) IceFreeListenObjs(listenCount_, static_cast<IceListenObj*>(listenObjs_));
    delete client_;
}

// Safe to call twice: the session connection is cleaned up before the ICE connection it runs on,
// and both pointers are nulled.
void SessionManager::Close() {
    if (client_->sms) SmsCleanUp(client_->sms);
    client_->sms = nullptr;
    if (client_->ice) IceCloseConnection(client_->ice);
    client_->ice = nullptr;
}

// Returns true as soon as done holds, even before any poll. The time left is recomputed each turn,
// so timeout bounds the whole call. Once a connection exists, the listeners are no longer polled,
// so no second client is accepted.
bool SessionManager::Pump(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    auto* objs = static_cast<IceListenObj*>(listenObjs_);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        std::vector<pollfd> fds;
        if (client_->ice) {
            fds.push_back({IceConnectionNumber(client_->ice), POLLIN, 0});
        } else {
            for (int i : localListeners_)
                fds.push_back({IceGetListenConnectionNumber(objs[i]), POLLIN, 0});
        }
        // A timeout or error from poll only loops, and the deadline check ends it.
        if (poll(fds.data(), fds.size(), int(left.count())) <= 0) continue;
        if (client_->ice) {
            if (IceProcessMessages(client_->ice, nullptr, nullptr) != IceProcessMessagesSuccess ||
                client_->closed) {
                Close();
                // Set again because an I/O failure leaves closed false, and the waits rely on it;
                // done() decides the result so a condition already met still counts.
                client_->closed = true;
                return done();
            }
            continue;
        }
        // Entry k of fds comes from localListeners_[k], since both were filled in the same order.
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLIN)) continue;
            IceAcceptStatus status;
            IceConn conn = IceAcceptConnection(objs[localListeners_[k]], &status);
            // On failure, the next turn polls the listeners again.
            if (conn && status == IceAcceptSuccess) {
                client_->ice = conn;
                break;
            }
        }
    }
    return true;
}

bool SessionManager::WaitForClient(std::chrono::milliseconds timeout) {
    // Fails at once when the constructor could not listen.
    return error_.empty() && Pump(timeout, [this] { return client_->registered; });
}

bool SessionManager::AskToSaveAtLogout() {
    if (!client_->sms || !client_->registered || client_->closed) return false;
    // Cleared so an earlier answer cannot end the next wait.
    client_->saveDone.reset();
    // Save both ways, shutting down, no interaction, not fast; the flush sends it now, since
    // nothing else writes until the next Pump.
    SmsSaveYourself(client_->sms, SmSaveBoth, True, SmInteractStyleNone, False);
    IceFlush(client_->ice);
    return true;
}

std::optional<bool> SessionManager::WaitForSaveDone(std::chrono::milliseconds timeout) {
    // Pump's result is not needed: saveDone stays empty on a timeout or on closing without an
    // answer.
    Pump(timeout, [this] { return client_->saveDone.has_value() || client_->closed; });
    return client_->saveDone;
}

void SessionManager::Die() {
    // Sends only while connected and does not wait for the client to exit.
    if (!client_->sms || client_->closed) return;
    SmsDie(client_->sms);
    IceFlush(client_->ice);
}

}  // namespace e2e
