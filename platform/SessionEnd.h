#pragma once
// The ways the program is told from outside that it is to end, or to save, turned into
// calls on the user-interface thread, from its event loop:
//   - the termination signals: SIGTERM (logout, shutdown, kill), SIGHUP (the terminal
//     or session went away), SIGINT (Ctrl+C in the terminal that started it);
//   - the desktop session manager (XSMP on X11): its request to save the user's data
//     (a checkpoint, or a logout that another program may still cancel), which is not
//     an end, and its message that the session is over ("die"), which is.
// The signal handler itself only writes a byte to a pipe that the event loop watches.
//
// And one way the program is not told: a library that ends the process from inside
// with exit() (Qt does so when the X server goes away). While the watch lives, such an
// exit on the user-interface thread first calls EndingFromInside.
//
// One abstract interface with one implementation chosen by the build (platform/qt/).
#include <functional>
#include <memory>

namespace platform {

struct SessionEndHandlers {
    // The program is to end as its Quit ends it. Returns true when it is ending (the
    // event loop has been told to stop), false when it stays open (something that it
    // had to keep could not be kept). Requests that come while one is being handled (a
    // second signal, from inside a message box the first one showed) are dropped: the
    // first one decides.
    std::function<bool()> EndRequested;
    // The process is ending from inside, on the user-interface thread, while the
    // watch lives. Must keep what it can without the display (which may be gone: no
    // window, no message box, no input method) and must not throw. Statics made after
    // the watch started may already be destroyed: it relies on none of them.
    std::function<void()> EndingFromInside;
    // The session manager asks for everything to be saved; the program stays open.
    // Returns false when something could not be kept: the session manager is then
    // asked not to end the session. Dropped (false) while a request is handled.
    std::function<bool()> SaveRequested = {};
    // The session is over: the program ends now, whatever it can keep, also while a
    // request is handled (from inside its message box). Returns the exit status that
    // the event loop is then ended with; nothing asks afterwards.
    std::function<int()> EndNow = {};
};

class SessionEnd {
  public:
    virtual ~SessionEnd() = default;
    // A termination signal has arrived that the event loop has not taken yet: its
    // request, or the dropping of it, is still to come.
    virtual bool SignalWaiting() const = 0;
};

// A write to a pipe or socket whose reader has gone then fails with EPIPE, which every
// writer handles, instead of ending the process with SIGPIPE: a line that Qt prints on a
// standard error nobody reads any more (the terminal that started the program went
// away) must not end the program before it keeps the text. For the whole process and
// its threads; the tools it starts get the default handling back (ToolRunner). Call
// first thing in main, before any output.
void IgnoreBrokenPipes();

// Starts watching; call on the user-interface thread, after the application object
// exists. Ends when the object is destroyed: the signals get their previous handling
// back. One watch at a time.
std::unique_ptr<SessionEnd> WatchSessionEnd(SessionEndHandlers handlers);

}  // namespace platform
