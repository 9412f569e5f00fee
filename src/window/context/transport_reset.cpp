#include "window/context/transport_reset.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

#include "model/song_kind.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"

namespace quorvel {

void resetTransport(AppContext& ctx) {
  PlayerState& s = ctx.state;
  s.RecordArmed = false;
  s.StreamEnded = false;
  // Left set, the audio play button would take every next song for a MIDI one still playing.
  s.MidiMode = false;
}

void backToLoaded(AppContext& ctx) {
  PlayerState& s = ctx.state;
  resetTransport(ctx);
  s.StreamReady = false;  // the next play makes the song's stream anew
  Controls* c = ctx.controls;
  if (!c) return;
  for (QTimer* t : {c->TimTps, c->Timer1, c->tmrSpectrum, c->tmrMidiTest, c->tmrSYLTmp3,
                    c->tmrPlaybackPosition, c->Timer3, c->TmrStart})
    stop(t);
  setOn(c->CmdMidi, false);  // its play enables it
}

}  // namespace quorvel
