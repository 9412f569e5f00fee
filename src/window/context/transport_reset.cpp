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
  Controls* c = ctx.controls;
  if (!c) return;
  for (QWidget* w : {static_cast<QWidget*>(c->CmdPlw), static_cast<QWidget*>(c->CmdStw),
                     static_cast<QWidget*>(c->Cmd_Stop), static_cast<QWidget*>(c->CmdPause),
                     static_cast<QWidget*>(c->CmdRec), static_cast<QWidget*>(c->Chkrem),
                     static_cast<QWidget*>(c->cmdplaystop)})
    setOn(w, false);
  for (ui::Label* l : c->LblTm) setShown(l, false);
  setShown(c->PicStart, false);
  setShown(c->Picture2, false);
}

void backToLoaded(AppContext& ctx, AppLifecycle& life) {
  PlayerState& s = ctx.state;
  resetTransport(ctx);
  s.StreamReady = false;  // the next play makes the song's stream anew
  Controls* c = ctx.controls;
  if (!c) return;
  for (QTimer* t : {c->TimTps, c->Timer1, c->tmrSpectrum, c->tmrMidiTest, c->tmrSYLTmp3,
                    c->tmrPlaybackPosition, c->Timer3, c->TmrStart})
    stop(t);
  if (!s.SongPath.isEmpty() && songKind(s.SongPath) == SongKind::Midi) {
    setOn(c->Cmd_play, true);
    putInFront(c->Cmd_play, c->CmdPlw);
    putInFront(c->Cmd_Stop, c->CmdStw);
    // The melody guide and its channel's controls as the load leaves them.
    if (c->CmdOn && !c->CmdOn->isHidden()) setShown(c->CmdOff, false);
    setOn(c->Check1[3], false);
    setOn(c->Slider2[3], false);
    setOn(c->SldMidi, false);
  } else if (!s.SongPath.isEmpty()) {
    setOn(c->CmdPlw, true);
  }
  setOn(c->CmdRec, !s.SongPath.isEmpty());
  setOn(c->CmdMidi, false);  // its play enables it
  life.enamenu();
  for (QAction* a : {c->MnuExit, c->MnuOpenSong, c->mnew}) setOn(a, true);
}

}  // namespace quorvel
