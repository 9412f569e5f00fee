#pragma once
// SIGINT, SIGTERM and SIGHUP handed to a thread that waits for them, so that what the program
// does on them (emptying folders, removing partial files) is ordinary code on an ordinary
// thread, never work inside a signal handler. The handler only writes the signal's number
// into a pipe; no signal is blocked, so the programs this one starts get the usual signals.
#include <functional>

namespace quorvel {

// Installs the handler (once, after installTemporaryFileCleanup) and sets what the waiting
// thread does with the first signal: `onSignal` runs on that thread with the signal's
// number, and is to hand the work to the program and return quickly; the program ends itself
// with endBySignal when the work is done. A second signal, or one while no handler is set,
// ends the program at once as it did before (the temporary output files removed, then the
// signal's own action). Setting an empty handler waits until a handler under way has
// returned, so its objects may go after it (`onSignal` itself must not call this). A signal
// set to be ignored stays ignored.
void setEndingSignalHandler(std::function<void(int)> onSignal);

// Ends the process as `sig` ends it (the status a parent sees says so), after the temporary
// output files are removed. From any thread.
[[noreturn]] void endBySignal(int sig);

}  // namespace quorvel
