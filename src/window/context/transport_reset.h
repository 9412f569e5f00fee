#pragma once
// The transport as a load leaves it, shared by the load and by every way a take is given
// up, so no flag of a song that played or a take that was armed outlives them.
namespace quorvel {

struct AppContext;
class AppLifecycle;

// Nothing plays, nothing is armed, no stop is awaited: the flags cleared, the stop, pause,
// play and Recorder buttons off, the take's labels and pictures hidden.
void resetTransport(AppContext& ctx);

// A take given up at its question or in its count-in: the song stays loaded, its stream
// gone, and can be played or armed again as after its load.
void backToLoaded(AppContext& ctx, AppLifecycle& life);

}  // namespace quorvel
