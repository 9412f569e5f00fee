// The control table read as the window's rules: for a phase, a song kind and the window's
// options, what each named control shows and whether a person can use it.
#include "song/control_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace quorvel::song {
namespace {

using C = Control;
using P = PlayerPhase;
using K = SongKind;

// One demand on one control. The helpers below fill one of the two sides each, and the side left
// at nullopt is passed over. Controls that a row does not name are not checked by it.
struct Expect {
  Control control;
  std::optional<bool> shown;  // nullopt = not looked at
  std::optional<bool> enabled;
};
// on and off speak only of use, shown and hidden only of sight. A row that cares for both names
// the control twice, as with shown(C::CmdPlw) and off(C::CmdPlw) for a button that is seen but
// cannot be pressed.
Expect on(Control c) {
  return {c, std::nullopt, true};
}
Expect off(Control c) {
  return {c, std::nullopt, false};
}
Expect shown(Control c) {
  return {c, true, std::nullopt};
}
Expect hidden(Control c) {
  return {c, false, std::nullopt};
}

// Inputs not set here keep the defaults of ControlInputs. No kind means no song, and fresh marks a
// song that was loaded and has not been stopped since, which several rows tell apart from a
// stopped one.
ControlInputs at(P phase, std::optional<K> kind = std::nullopt, bool fresh = false) {
  ControlInputs in;
  in.phase = phase;
  in.kind = kind;
  in.freshLoad = fresh;
  return in;
}

struct Row {
  const char* what;
  ControlInputs in;
  std::vector<Expect> expect;
};

// The menus that the rows lock and free as one group. MnuExit is left out because it has a rule of
// its own: it stays on for an audio song just loaded, while these are off.
constexpr std::initializer_list<C> kMenus = {C::MnuFile, C::mnutil, C::cvmenu,
                                             C::wavp3,   C::mnew,   C::MnuOpenSong};

// Leaves visibility open: a menu locked during play is only expected to be disabled, not hidden.
std::vector<Expect> all(std::initializer_list<C> cs, bool enabled) {
  std::vector<Expect> out;
  for (C c : cs) out.push_back({c, std::nullopt, enabled});
  return out;
}

// Takes the first list by value, so a row can pass a braced list and have the shared menu demands
// added behind it.
std::vector<Expect> join(std::vector<Expect> a, const std::vector<Expect>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Changes a copy and returns it, so a row can switch on this one input in the middle of its
// initializer.
ControlInputs melodyHeard(ControlInputs in) {
  in.melodyOn = true;
  return in;
}

// Rows for one song kind differ by phase or by the fresh flag, and the pairs show what a first
// stop changes. A MIDI song just loaded keeps CmdCarica off, and once stopped has it on; an audio
// song has the menus off, then on. MIDI uses Cmd_play and Cmd_Stop, while audio and packages use
// CmdPlw and CmdStw. A new control or phase is covered here only once a row names it.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"a cancelled load leaves only LOAD FILE",
       at(P::Idle),
       {on(C::CmdCarica), off(C::Cmd_play), off(C::Cmd_Stop), off(C::CmdPlw), off(C::CmdStw),
        off(C::CmdPause), off(C::CmdRec), off(C::Chkrem), hidden(C::LblMidi), hidden(C::LblMp3),
        hidden(C::LblKPX)}},
      {"a package with nothing to hear: its badge and transport stay, nothing plays",
       at(P::Idle, K::Package),
       {on(C::CmdCarica), shown(C::LblKPX), shown(C::CmdPlw), off(C::CmdPlw), off(C::CmdStw),
        off(C::CmdRec)}},
      {"the load dialog open: nothing to press behind it",
       at(P::Choosing),
       {off(C::CmdCarica), off(C::Cmd_play), off(C::CmdPlw), off(C::CmdRec)}},
      {"a MIDI song just loaded: play it, record over it, but not load again yet",
       at(P::Loaded, K::Midi, true),
       {off(C::CmdCarica), on(C::Cmd_play), shown(C::Cmd_play), hidden(C::CmdPlw),
        shown(C::Cmd_Stop), hidden(C::CmdStw), on(C::CmdRec), off(C::Chkrem), shown(C::LblMidi),
        hidden(C::LblMp3), hidden(C::LblKPX), shown(C::CmdOn), hidden(C::CmdOff), off(C::Slider2_3),
        off(C::SldMidi), off(C::Check1_3), on(C::MnuFile), on(C::mnew)}},
      {"a MIDI song loaded again with its melody guide heard shows Off",
       melodyHeard(at(P::Loaded, K::Midi, true)),
       {hidden(C::CmdOn), shown(C::CmdOff)}},
      {"a MIDI song playing", at(P::Playing, K::Midi),
       join({on(C::CmdPause), off(C::CmdCarica), off(C::Cmd_play), on(C::Cmd_Stop), off(C::Chkrem),
             off(C::CmdRec), shown(C::LblMidi), hidden(C::LblMp3), hidden(C::LblKPX),
             on(C::Check1_3), on(C::Slider2_3), on(C::SldMidi), hidden(C::CmdPlw),
             hidden(C::CmdStw), off(C::MnuExit)},
            all(kMenus, false))},
      {"a MIDI song paused keeps the playing controls", at(P::Paused, K::Midi),
       join({on(C::CmdPause), on(C::Cmd_Stop), off(C::Cmd_play), off(C::CmdCarica)},
            all(kMenus, false))},
      {"a MIDI song stopped: the menus, LOAD FILE and play come back", at(P::Loaded, K::Midi),
       join({on(C::CmdCarica), on(C::Cmd_play), off(C::Cmd_Stop), on(C::CmdRec), off(C::CmdPause),
             on(C::MnuExit)},
            all(kMenus, true))},
      {"a MIDI song at its end as after a stop", at(P::Ended, K::Midi),
       join({on(C::CmdCarica), on(C::Cmd_play), off(C::Cmd_Stop), on(C::CmdRec)},
            all(kMenus, true))},
      {"an audio song just loaded: its own transport, the vocal remover, no melody guide, the "
       "menus off until its first stop",
       at(P::Loaded, K::Audio, true),
       join({shown(C::LblMp3), hidden(C::LblMidi), hidden(C::LblKPX), hidden(C::CmdOn),
             hidden(C::CmdOff), off(C::Check1_3), off(C::Slider2_3), off(C::SldMidi), on(C::Chkrem),
             shown(C::CmdStw), on(C::CmdStw), shown(C::CmdPlw), on(C::CmdPlw), hidden(C::Cmd_play),
             off(C::Cmd_play), hidden(C::Cmd_Stop), on(C::CmdRec), off(C::CmdCarica),
             on(C::MnuExit)},
            all(kMenus, false))},
      {"an audio song playing", at(P::Playing, K::Audio),
       join({on(C::Chkrem), off(C::CmdPlw), off(C::CmdCarica), on(C::CmdStw), off(C::CmdRec),
             on(C::CmdPause)},
            all(kMenus, false))},
      {"an audio song stopped", at(P::Loaded, K::Audio),
       join({off(C::CmdPause), off(C::CmdStw), on(C::CmdRec), on(C::CmdPlw), on(C::CmdCarica)},
            all(kMenus, true))},
      {"a package loaded: its badge, its play button, no vocal remover",
       at(P::Loaded, K::Package, true),
       {shown(C::LblKPX), hidden(C::LblMp3), hidden(C::LblMidi), off(C::Chkrem), on(C::CmdPlw),
        shown(C::CmdStw), off(C::CmdStw), hidden(C::CmdOn), hidden(C::CmdOff)}},
      {"a package playing", at(P::Playing, K::Package),
       join({on(C::CmdStw), on(C::CmdPause), off(C::CmdPlw), off(C::CmdCarica), off(C::Chkrem)},
            all(kMenus, false))},
      {"a take armed over a MIDI song: Record On / Press Play, play starts it, stop gives it up",
       at(P::Armed, K::Midi),
       {shown(C::LblTm_0), shown(C::LblTm_1), off(C::CmdRec), off(C::CmdPause), on(C::cmdplaystop),
        on(C::Cmd_play), on(C::Cmd_Stop)}},
      {"a take armed over an audio song",
       at(P::Armed, K::Audio),
       {shown(C::LblTm_0), shown(C::LblTm_1), off(C::CmdRec), off(C::CmdPause), on(C::CmdPlw),
        on(C::CmdStw), hidden(C::Cmd_Stop), off(C::Cmd_Stop)}},
      {"armed after a fresh load: LOAD FILE still waits",
       at(P::Armed, K::Midi, true),
       {off(C::CmdCarica)}},
      {"the count-in: the labels go, stop abandons the take", at(P::CountIn, K::Midi),
       join({hidden(C::LblTm_0), hidden(C::LblTm_1), on(C::Cmd_Stop), off(C::Cmd_play),
             off(C::CmdCarica), off(C::CmdRec), on(C::cmdplaystop)},
            all(kMenus, false))},
      {"recording: the indicator and the start picture show, nothing else may start",
       at(P::Recording, K::Audio),
       join({shown(C::Picture2), on(C::Picture2), shown(C::PicStart), hidden(C::LblTm_0),
             off(C::CmdCarica), off(C::CmdPlw), on(C::CmdStw), off(C::CmdRec)},
            all(kMenus, false))},
      {"finishing a take refuses every input", at(P::Finishing, K::Midi),
       join({off(C::CmdCarica), off(C::Cmd_play), off(C::Cmd_Stop), off(C::CmdPause),
             off(C::CmdRec), hidden(C::Picture2), hidden(C::PicStart)},
            all(kMenus, false))},
  };
  return r;
}

TEST(ControlTable, RowsFollowTheWindowsRules) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    for (const Expect& e : row.expect) {
      const Look look = lookOf(e.control, row.in);
      const QString name = controlName(e.control);
      if (e.shown) {
        // The table need not rule on both sides of every control. Without this check a row could
        // agree by chance with a value that the table does not decide. A failure here ends the
        // test, since the row itself is then wrong.
        ASSERT_TRUE(decides(e.control).shown) << qPrintable(name);
        EXPECT_EQ(look.shown, *e.shown) << qPrintable(name) << " shown";
      }
      if (e.enabled) {
        ASSERT_TRUE(decides(e.control).enabled) << qPrintable(name);
        EXPECT_EQ(look.enabled, *e.enabled) << qPrintable(name) << " enabled";
      }
    }
  }
}

// Every phase with every kind, or none, and all settings of four flags: 64 inputs a phase.
// Combinations such as playing without a song are included, so a rule tested over this list must
// hold for them as well. The loop takes Ended as the last phase; one added behind it would not be
// visited.
std::vector<ControlInputs> everyInput() {
  std::vector<ControlInputs> out;
  for (int p = 0; p <= int(P::Ended); ++p)
    for (std::optional<K> k : {std::optional<K>{}, std::optional<K>{K::Midi},
                               std::optional<K>{K::Audio}, std::optional<K>{K::Package}})
      for (int flags = 0; flags < 16; ++flags) {
        // One bit for each flag: 1 is freshLoad, 2 playlistShown, 4 melodyOn and 8 eqOn. So flags
        // 10, which is 8 + 2, means the playlist shown and the equalizer option on, with the other
        // two off.
        ControlInputs in = at(P(p), k, flags & 1);
        in.playlistShown = flags & 2;
        in.melodyOn = flags & 4;
        in.eqOn = flags & 8;
        out.push_back(in);
      }
  return out;
}

// Two controls of one place never show together, and a place is never left empty.
TEST(ControlTable, ControlsSharingAPlaceShowOneAtATime) {
  for (const ControlInputs& in : everyInput()) {
    SCOPED_TRACE(qPrintable(phaseName(in.phase)));
    // The whole table at once, indexed by the control's number; lookOf() in the other tests asks
    // for a single control.
    const auto t = controlTable(in);
    auto is = [&](C c) { return t[size_t(c)].shown; };
    // For two bools, being unequal means that exactly one is true, which covers both an overlap
    // and an empty place.
    EXPECT_NE(is(C::Cmd_play), is(C::CmdPlw));
    EXPECT_NE(is(C::Cmd_Stop), is(C::CmdStw));
    // This pair may be hidden together, as the rows for audio songs and packages demand, so only
    // the overlap is ruled out.
    EXPECT_FALSE(is(C::CmdOn) && is(C::CmdOff));
    const int badges = is(C::LblMidi) + is(C::LblMp3) + is(C::LblKPX);
    // The badge depends on the kind alone: a package that is idle with nothing to play still shows
    // one, and without a song there is none.
    EXPECT_EQ(badges, in.kind ? 1 : 0);
    // A hidden button is never the one left on for a person to find.
    for (C c : {C::Cmd_play, C::Cmd_Stop, C::CmdPlw, C::CmdStw}) {
      if (!is(c)) {
        EXPECT_FALSE(t[size_t(c)].enabled) << qPrintable(controlName(c));
      }
    }
  }
}

// Each song kind shows its own key, tempo and volume sliders and hides the other panels'.
TEST(ControlTable, TheSongsKindShowsItsOwnSliders) {
  const std::vector<C> midi = {C::Vscroll1, C::LblPitch, C::SldTempo, C::LblTempo, C::Sldvol};
  const std::vector<C> audio = {C::SldMp3_0, C::LblTone, C::SldMp3_1, C::Lbltmp, C::SldVolume};
  const std::vector<C> package = {C::HscrollTempo, C::LblToneM, C::Hstempo, C::LbltKTM};
  struct Case {
    std::optional<K> kind;
    // Points at one of the three lists above. The loop below compares this address with each
    // list's, so the lists must stay single objects and not be copied into the cases.
    const std::vector<C>* shown;
  };
  // Without a song the MIDI sliders are the ones shown, so the panel is not left empty before the
  // first load.
  for (const Case& k : {Case{std::nullopt, &midi}, Case{K::Midi, &midi}, Case{K::Audio, &audio},
                        Case{K::Package, &package}})
    for (P phase : {P::Idle, P::Loaded, P::Playing, P::Armed, P::Recording, P::Ended}) {
      SCOPED_TRACE(qPrintable(phaseName(phase)));
      const ControlInputs in = at(phase, k.kind);
      // All three lists are checked for every kind. For an audio song the audio list must be shown
      // and the controls of the other two hidden, so a slider left over from another panel fails
      // as well.
      for (const std::vector<C>* set : {&midi, &audio, &package})
        for (C c : *set)
          EXPECT_EQ(lookOf(c, in).shown, set == k.shown) << qPrintable(controlName(c));
      // The MIDI tempo slider is off while it is hidden behind another kind's.
      EXPECT_EQ(lookOf(C::SldTempo, in).enabled, k.shown == &midi);
    }
}

// The options the table reads govern only what they name.
TEST(ControlTable, OptionsReachOnlyTheirControls) {
  for (ControlInputs in : everyInput()) {
    SCOPED_TRACE(qPrintable(phaseName(in.phase)));
    ControlInputs other = in;
    // eqOn and playlistShown are both flipped in the same copy, so one comparison of the two
    // tables covers them. freshLoad and melodyOn are left as they are, because they rightly change
    // other controls, such as CmdCarica and the CmdOn and CmdOff pair.
    other.eqOn = !in.eqOn;
    EXPECT_EQ(lookOf(C::PicEq, in).shown, in.eqOn);
    // The playlist refuses a take with a message; it disables nothing.
    other.playlistShown = !in.playlistShown;
    const auto a = controlTable(in), b = controlTable(other);
    for (int i = 0; i < kControlCount; ++i) {
      // PicEq is the one control expected to differ, since it follows eqOn; its own value was
      // checked above.
      if (Control(i) != C::PicEq) {
        EXPECT_EQ(a[size_t(i)], b[size_t(i)]) << qPrintable(controlName(Control(i)));
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::song
