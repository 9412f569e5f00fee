#pragma once
// The window's side of the control table: gathers the table's inputs from program state
// (the phase record, PlayerState) and puts the looks on the widgets. Nothing here reads a
// widget back.
#include "song/control_table.h"

namespace quorvel {

struct AppContext;
struct Controls;
namespace song {
class PhaseRecord;
}

song::ControlInputs controlInputs(const AppContext& ctx, const song::PhaseRecord& phase);
// Shows every control the table decides as the table says for `in`.
void applyControlTable(Controls& c, const song::ControlInputs& in);

}  // namespace quorvel
