/*
 * Carries the player's state into the rules that decide which controls are enabled and shown, then
 * puts the result on the real widgets and menu entries. controlInputs gathers the facts from the
 * player state and the phase record; applyControlTable has song::controlTable turn such inputs
 * into one look per control and finds each object through targetOf. A widget's or entry's state is
 * touched only where song::decides says the table rules it, so the rest stays as other code left
 * it.
 */
#include "shell/control_view.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "song/phase_record.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {

using song::Control;

// A control is a widget or a menu entry; a menu's own entry follows the menu.
struct Target {
  // At most one of the two is set; a null one is skipped when the table is applied.
  QWidget* widget = nullptr;
  QAction* action = nullptr;
};

Target targetOf(Controls& c, Control k) {
  switch (k) {
    case Control::CmdCarica:
      return {c.CmdCarica};
    case Control::Cmd_play:
      return {c.Cmd_play};
    case Control::Cmd_Stop:
      return {c.Cmd_Stop};
    case Control::CmdPlw:
      return {c.CmdPlw};
    case Control::CmdStw:
      return {c.CmdStw};
    case Control::CmdPause:
      return {c.CmdPause};
    case Control::CmdRec:
      return {c.CmdRec};
    case Control::cmdplaystop:
      return {c.cmdplaystop};
    case Control::Chkrem:
      return {c.Chkrem};
    case Control::CmdOn:
      return {c.CmdOn};
    case Control::CmdOff:
      return {c.CmdOff};
    case Control::Check1_3:
      return {c.Check1[3]};
    case Control::Slider2_3:
      return {c.Slider2[3]};
    case Control::SldMidi:
      return {c.SldMidi};
    case Control::MnuFile:
      return {c.MnuFile};
    case Control::mnutil:
      return {c.mnutil};
    case Control::cvmenu:
      return {c.cvmenu};
    case Control::wavp3:
      // A QAction is not a QWidget, so entries leave the first slot null and fill the second,
      // whereas the menus above are widgets themselves.
      return {nullptr, c.wavp3};
    case Control::mnew:
      return {nullptr, c.mnew};
    case Control::MnuExit:
      return {nullptr, c.MnuExit};
    case Control::MnuOpenSong:
      return {nullptr, c.MnuOpenSong};
    case Control::LblMidi:
      return {c.LblMidi};
    case Control::LblMp3:
      return {c.LblMp3};
    case Control::LblKPX:
      return {c.LblKPX};
    case Control::LblTm_0:
      return {c.LblTm[0]};
    case Control::LblTm_1:
      return {c.LblTm[1]};
    case Control::PicStart:
      return {c.PicStart};
    case Control::Picture2:
      return {c.Picture2};
    case Control::PicEq:
      return {c.PicEq};
    case Control::Vscroll1:
      return {c.Vscroll1};
    case Control::LblPitch:
      return {c.LblPitch};
    case Control::SldTempo:
      return {c.SldTempo};
    case Control::LblTempo:
      return {c.LblTempo};
    case Control::Sldvol:
      return {c.Sldvol};
    case Control::SldMp3_0:
      return {c.SldMp3[0]};
    case Control::LblTone:
      return {c.LblTone};
    case Control::SldMp3_1:
      return {c.SldMp3[1]};
    case Control::Lbltmp:
      return {c.Lbltmp};
    case Control::SldVolume:
      return {c.SldVolume};
    case Control::HscrollTempo:
      return {c.HscrollTempo};
    case Control::LblToneM:
      return {c.LblToneM};
    case Control::Hstempo:
      return {c.Hstempo};
    case Control::LbltKTM:
      return {c.LbltKTM};
  }
  // Reached only by a value outside the cases above; both pointers are then null and the control
  // is passed over.
  return {};
}

}  // namespace

song::ControlInputs controlInputs(const AppContext& ctx, const song::PhaseRecord& phase) {
  const PlayerState& s = ctx.state;
  song::ControlInputs in;
  in.phase = phase.phase();
  // Without a loaded song `kind` keeps its default value.
  if (!s.SongPath.isEmpty()) in.kind = songKind(s.SongPath);
  in.playlistShown = s.PlaylistShown;
  in.melodyOn = phase.melodyOn();
  in.eqOn = s.EqOn;
  in.freshLoad = phase.freshLoad();
  return in;
}

void applyControlTable(Controls& c, const song::ControlInputs& in) {
  // The table is indexed by the enum's integer value, so the controls must number 0 to
  // kControlCount - 1 without gaps.
  const auto table = song::controlTable(in);
  // Two controls of one place: the hidden one first, so the shown one ends on top.
  for (int i = 0; i < song::kControlCount; ++i) {
    const Control k = Control(i);
    const song::Decides d = song::decides(k);
    const song::Look look = table[size_t(i)];
    const Target t = targetOf(c, k);
    if (t.widget) {
      if (d.enabled) t.widget->setEnabled(look.enabled);
      // This pass only hides. A control due to be shown is left as it is until the second loop,
      // when its rivals for the same place are already gone.
      if (d.shown && !look.shown) t.widget->setVisible(false);
    }
    // An entry takes just its enabled state from the table; its visibility is not changed here.
    if (t.action && d.enabled) t.action->setEnabled(look.enabled);
  }
  for (int i = 0; i < song::kControlCount; ++i) {
    const Control k = Control(i);
    const Target t = targetOf(c, k);
    if (t.widget && song::decides(k).shown && table[size_t(i)].shown) {
      t.widget->setVisible(true);
      // raise() lifts the widget above its siblings, also when it was visible already. Where
      // several shown siblings overlap, the one latest in the enum therefore ends on top, and
      // reordering the enum would change that.
      t.widget->raise();
    }
  }
}

}  // namespace quorvel
