#pragma once
// The transport as a load leaves it, shared by the load and by every way a take is given
// up, so no flag of a song that played or a take that was armed outlives them.
namespace quorvel {

struct AppContext;

// Nothing plays, nothing is armed, no stop is awaited: the flags cleared. What the
// transport shows follows the phase the caller enters next (Choosing for a load).
void resetTransport(AppContext& ctx);

// A take given up at its question or in its count-in: the song stays loaded, its stream
// and timers gone, and can be played or armed again; the caller enters Loaded, which shows
// it so.
void backToLoaded(AppContext& ctx);

}  // namespace quorvel
