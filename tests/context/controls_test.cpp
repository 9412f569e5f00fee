// The main window's control set against the controls inventory: names, kinds, captions,
// tooltips, ranges, start values, visibility; timers; menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <optional>

// The table rows leave trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "common/lyric_encoding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "qt_app.h"
#include "window/context/frm_main.h"

namespace quorvel {
namespace {

// The widget class a row demands; isKind maps each value to a cast.
enum class Kind { Button, Label, Check, Slider, Picture, Edit, Combo, Progress, ScrollBar };
// Shown: in view at start. Later: in view, hidden until code shows it. Outside: outside the
// visible area (stays invisible even when shown).
enum class Vis { Shown, Later, Outside };

// The expected start state of one control. Rows may end early: a control then counts as enabled,
// its range is not compared, and a slider must not be reversed.
struct Row {
  const char* name;
  Kind kind;
  // An empty string is not the same as nullopt: lblTime must have no text, while the text of
  // Cmd_play is not looked at.
  std::optional<QString> caption;  // nullopt = not checked
  QString tooltip;
  Vis vis;
  bool enabled = true;
  // The start value is read from the window all tests share, so a test that moves a control has to
  // put it back.
  std::optional<std::array<int, 3>> range;  // min, max, start
  bool reversed = false;
};

// A null QString compares equal to an empty one, so rows with this value require that the control
// has no tooltip.
const QString kNoTip;
using R = std::array<int, 3>;

// Built on the first call and kept for the whole run, so callers may hold the reference. Elements
// of control arrays are listed as name_index, such as SldEq_3.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      // Buttons
      {"CmdCarica", Kind::Button, "LOAD FILE", "Load Midi/Mp3/KPX", Vis::Shown},
      {"CmdEx", Kind::Button, "Playlist", kNoTip, Vis::Shown},
      {"Cmd_play", Kind::Button, {}, "Midi", Vis::Shown},
      {"Cmd_Stop", Kind::Button, {}, "Midi", Vis::Shown},
      // Behind the MIDI transport in the same place until an audio song is loaded.
      {"CmdPlw", Kind::Button, {}, "Audio", Vis::Later},
      {"CmdStw", Kind::Button, {}, "Audio", Vis::Later},
      {"CmdPause", Kind::Button, {}, kNoTip, Vis::Shown},
      {"CmdRec", Kind::Button, {}, kNoTip, Vis::Shown},
      {"CmdMicro", Kind::Button, {}, "MicroLevel On", Vis::Shown},
      {"CmdMidi", Kind::Button, "SAVE MODIFY", "Save Modify", Vis::Shown},
      {"BtnMix", Kind::Button, {}, "MixDown", Vis::Shown, false},
      {"CmdPrint", Kind::Button, "Print Lyrics", kNoTip, Vis::Shown},
      // Brought into view: it opens the words window for a second screen.
      {"CmdKara", Kind::Button, "Karaoke", "Full Screen", Vis::Shown},
      {"cmdKaraokeWindowShow", Kind::Button, "FullScreen",
       "Karaoke words window - double click for full screen mode", Vis::Outside},
      {"CmdOn", Kind::Button, "On", kNoTip, Vis::Shown},
      {"CmdOff", Kind::Button, "Off", kNoTip, Vis::Later},
      {"Chkequalizer", Kind::Button, "EQ/ON", "EqEffects  On/Off", Vis::Shown},
      {"CmdReset", Kind::Button, "Reset", "Reset Eq", Vis::Shown},
      {"CmdEq", Kind::Button, "Equaliz", kNoTip, Vis::Outside},
      {"Start_Dig", Kind::Button, "Start", "Save Digital Recorder", Vis::Shown, false},
      {"Stop_dig", Kind::Button, "Stop", "Stop Digital Recorder", Vis::Shown, false},
      {"Save_Digit", Kind::Button, "Save", "Save Digital Recorder", Vis::Shown, false},
      {"Cominput", Kind::Button, {}, "Input Control", Vis::Outside},
      {"Comout", Kind::Button, {}, "Output Control", Vis::Outside},
      {"cmdstop", Kind::Button, {}, "StopRecorder", Vis::Outside, false},
      {"cmdplaystop", Kind::Button, {}, kNoTip, Vis::Outside, false},
      // Labels
      {"LabelSongLength", Kind::Label, "", kNoTip, Vis::Shown},
      {"lblTime", Kind::Label, "", kNoTip, Vis::Shown},
      {"lblM", Kind::Label, "00", kNoTip, Vis::Shown},
      {"Label5", Kind::Label, ":", kNoTip, Vis::Shown},
      {"lblS", Kind::Label, "00", kNoTip, Vis::Shown},
      {"lblBPM", Kind::Label, "Bpm: ", kNoTip, Vis::Shown},
      {"LblMidi", Kind::Label, "MIDIFILE", kNoTip, Vis::Later},
      {"LblMp3", Kind::Label, "AUDIO FILE", kNoTip, Vis::Later},
      {"LblKPX", Kind::Label, "KPX  FILE", kNoTip, Vis::Later},
      {"LblPrenota", Kind::Label, "", kNoTip, Vis::Outside},
      {"Label15", Kind::Label, "Pitch", kNoTip, Vis::Shown},
      {"Label2", Kind::Label, "Tempo", kNoTip, Vis::Shown},
      {"LblPitch", Kind::Label, "0", "Pitch Midi", Vis::Shown},
      {"LblTempo", Kind::Label, "0%", "Tempo Midi", Vis::Shown},
      {"LblTone", Kind::Label, "0", kNoTip, Vis::Shown},
      {"Lbltmp", Kind::Label, "0%", kNoTip, Vis::Shown},
      {"LblToneM", Kind::Label, "0", kNoTip, Vis::Shown},
      {"LbltKTM", Kind::Label, "0%", "Tempo KPX", Vis::Shown},
      {"LblRev", Kind::Label, {}, kNoTip, Vis::Shown},
      {"LblCompr", Kind::Label, {}, kNoTip, Vis::Shown},
      {"LblComp", Kind::Label, "MusicCompress", kNoTip, Vis::Later},
      {"LblRem", Kind::Label, " Vocal Remove", kNoTip, Vis::Outside},
      {"LblTm_0", Kind::Label, "Record On", kNoTip, Vis::Later},
      {"LblTm_1", Kind::Label, " Press Play", kNoTip, Vis::Later},
      {"lblPos", Kind::Label, "Pos: ", kNoTip, Vis::Later},
      {"lblTrackPosition", Kind::Label, "", kNoTip, Vis::Outside},
      {"KPXTitle", Kind::Label, "", kNoTip, Vis::Later},
      {"KPXArtista", Kind::Label, "", kNoTip, Vis::Later},
      {"KPXEditore", Kind::Label, "", kNoTip, Vis::Later},
      {"KPXDisco", Kind::Label, "", kNoTip, Vis::Later},
      {"KPXTono", Kind::Label, "", kNoTip, Vis::Later},
      {"lblDigitalRecorder", Kind::Label, "Digital Recorder", kNoTip, Vis::Shown},
      {"lblEqBands", Kind::Label, "40  100   200   1.5k  3k    4k    5k    8k", kNoTip, Vis::Shown},
      // Check boxes
      {"Check1_0", Kind::Check, {}, kNoTip, Vis::Shown},
      {"Check1_1", Kind::Check, {}, kNoTip, Vis::Shown},
      {"Check1_2", Kind::Check, {}, kNoTip, Vis::Outside},
      {"Check1_3", Kind::Check, {}, "Channel Mute", Vis::Outside, false},
      {"Chkrem", Kind::Check, {}, kNoTip, Vis::Outside},
      {"chkAmp", Kind::Check, "Amplitude", kNoTip, Vis::Outside},
      {"ChkRev", Kind::Check, "Rev", "Reverb On/Off", Vis::Later},
      {"Chkphaser", Kind::Check, "Cmp", "Compressor On/Off", Vis::Later},
      {"Chkcmp", Kind::Check, "Compr", kNoTip, Vis::Outside},
      {"Chklow", Kind::Check, "BassBoost", kNoTip, Vis::Outside},
      {"chkBPMCallback", Kind::Check, "BPM by period of seconds:", kNoTip, Vis::Outside},
      // Sliders
      {"Sldposition", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{0, 0, 0}},
      {"SldTempo", Kind::Slider, {}, "TempoMidi", Vis::Shown, true, R{0, 20, 10}},
      {"Vscroll1", Kind::Slider, {}, "MidiPitch", Vis::Shown, true, R{-10, 10, 0}},
      {"Sldvol", Kind::Slider, "MIDI", kNoTip, Vis::Shown, true, R{1, 10, 5}},
      {"Slider1", Kind::Slider, "MASTER", kNoTip, Vis::Shown, true, R{0, 10, 5}},
      {"SldMidi", Kind::Slider, {}, kNoTip, Vis::Outside, false, R{0, 127, 0}},
      {"SldMp3_0", Kind::Slider, {}, "Pitch", Vis::Shown, true, R{-8, 8, 0}, true},
      {"SldMp3_1", Kind::Slider, {}, "Tempo", Vis::Shown, true, R{-30, 30, 0}, true},
      {"HscrollTempo", Kind::Slider, {}, "Pitch Multitrack", Vis::Shown, true, R{-8, 8, 0}, true},
      {"Hstempo", Kind::Slider, {}, "Tempo KPX", Vis::Shown, true, R{-30, 30, 0}, true},
      {"SldVolume", Kind::Slider, "AUDIO", kNoTip, Vis::Shown, true, R{0, 100, 50}},
      {"Slider2_0", Kind::Slider, "Music Track", kNoTip, Vis::Shown, true, R{1, 127, 50}},
      {"Slider2_1", Kind::Slider, "VOICE", kNoTip, Vis::Shown, true, R{1, 127, 50}},
      {"Slider2_2", Kind::Slider, {}, kNoTip, Vis::Outside, true, R{1, 127, 50}},
      {"Slider2_3", Kind::Slider, {}, kNoTip, Vis::Outside, false, R{1, 127, 1}},
      {"SldEq_0", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{-10, 10, 0}},
      {"SldEq_1", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{-10, 10, 0}},
      {"SldEq_2", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{-10, 10, 0}},
      {"SldEq_3", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{-10, 10, 0}, true},
      {"SldEq_4", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{-10, 10, 0}},
      {"SldEq_5", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{-10, 10, 0}},
      {"SldEq_6", Kind::Slider, {}, kNoTip, Vis::Shown, true, R{-10, 10, 0}},
      {"Sldrev", Kind::Slider, "Voice Reverb", kNoTip, Vis::Shown, true, R{0, 10, 3}},
      {"Sldphaser_1", Kind::Slider, "Music Compr", "Compressor  Level", Vis::Shown, true,
       R{0, 10, 2}, true},
      {"Slider3_0", Kind::Slider, {}, "BassBooster", Vis::Outside},
      {"vcompr_0", Kind::Slider, "Gain Audio", kNoTip, Vis::Outside},
      {"vcompr_1", Kind::Slider, "Gain Audio", kNoTip, Vis::Outside},
      {"Veq1_0", Kind::ScrollBar, {}, kNoTip, Vis::Outside},
      {"Veq1_1", Kind::ScrollBar, {}, kNoTip, Vis::Outside},
      {"sldInputLevel", Kind::Slider, {}, "Record Level", Vis::Outside, true, R{0, 100, 20}},
      {"SliderPosition", Kind::Slider, {}, kNoTip, Vis::Outside},
      // Pictures, text boxes, list, progress
      {"Picture3", Kind::Picture, {}, kNoTip, Vis::Shown},
      {"Picture1", Kind::Picture, {}, kNoTip, Vis::Shown},
      {"Picture5", Kind::Picture, {}, kNoTip, Vis::Shown},
      {"Picture2", Kind::Picture, {}, kNoTip, Vis::Shown},
      {"PicStart", Kind::Picture, {}, kNoTip, Vis::Later},
      {"Picture6", Kind::Picture, {}, kNoTip, Vis::Outside},
      {"PicEq", Kind::Picture, {}, kNoTip, Vis::Later},
      {"Title", Kind::Edit, "", kNoTip, Vis::Shown},
      {"Artist", Kind::Edit, "", kNoTip, Vis::Shown},
      {"Yizear", Kind::Edit, "", kNoTip, Vis::Shown},
      {"GENERE", Kind::Edit, "", kNoTip, Vis::Shown},
      {"TextR", Kind::Edit, "", kNoTip, Vis::Outside},
      {"TextRec", Kind::Edit, "", kNoTip, Vis::Outside},
      {"cmbInput", Kind::Combo, {}, kNoTip, Vis::Outside},
      {"Pbregg", Kind::Progress, {}, kNoTip, Vis::Later, true, R{0, 100, 0}},
  };
  return r;
}

// qobject_cast gives null for another class, and the pointer turns into the result. A subclass of
// the wanted class passes too.
bool isKind(QWidget* w, Kind k) {
  switch (k) {
    case Kind::Button:
      return qobject_cast<ui::Button*>(w);
    case Kind::Label:
      return qobject_cast<ui::Label*>(w);
    case Kind::Check:
      return qobject_cast<QCheckBox*>(w);
    case Kind::Slider:
      return qobject_cast<ui::Slider*>(w);
    case Kind::Picture:
      return qobject_cast<ui::PictureBox*>(w);
    case Kind::Edit:
      return qobject_cast<QLineEdit*>(w);
    case Kind::Combo:
      return qobject_cast<QComboBox*>(w);
    case Kind::Progress:
      return qobject_cast<QProgressBar*>(w);
    case Kind::ScrollBar:
      return qobject_cast<QScrollBar*>(w);
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler that checks
  // enum switches can point out a new kind without a case.
  return false;
}

// Tries the classes that carry text one after another; for a slider it is the caption drawn with
// it, not its value. Pictures, lists, progress and scroll bars give a null string, and their rows
// leave the caption unchecked.
QString captionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* s = qobject_cast<ui::Slider*>(w)) return s->caption();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

// All tests of this suite share one window, which is built once. A test that changes a control
// must restore it, because the tests may run in another order and the inventory expects start
// values.
class ControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt needs its application object before the first widget is constructed.
    testing::qtApp();
    window = new frmMain;
    // isVisible() is false for every child of a window that is not shown, so without this the
    // Shown rows would fail.
    window->show();
  }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  static frmMain* window;
};
frmMain* ControlsTest::window = nullptr;

// The whole window lies within the client area, so "in view" means inside the central widget,
// and inside the panel that holds the control: a panel clips what stands past its edge.
bool inView(QWidget* w, QWidget* central) {
  // Translates the control's corner into the central widget's coordinates, whatever panels lie
  // between. mapTo needs central to be an ancestor of w.
  const QRect r(w->mapTo(central, QPoint(0, 0)), w->size());
  // geometry() is relative to the parent, as is the parent's rect(), so these two compare
  // directly. A control that touches the edge still counts as inside. Neither test looks at
  // visibility, so hidden controls can be measured as well.
  return central->rect().contains(r) && w->parentWidget()->rect().contains(w->geometry());
}
// A label's or check box's text is drawn whole.
bool textFits(QWidget* w) {
  QString text;
  // The room is the full width, less 20 pixels for a check box: one that is 100 wide has 80 left
  // for its text.
  int room = w->width();
  if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<QCheckBox*>(w)) {
    text = b->text();
    room -= 20;  // the box and the space after it
  }
  // The band captions name one band more than the seven sliders: the last falls past the
  // panel's edge, as it always has.
  if (w->objectName() == QLatin1String("lblEqBands")) return true;
  // Measured in the control's own font. Kinds other than labels and check boxes leave the text
  // empty and pass.
  return text.isEmpty() || w->fontMetrics().horizontalAdvance(text) <= room;
}

TEST_F(ControlsTest, EveryControlMatchesTheInventory) {
  QWidget* central = window->centralWidget();
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // Searches all levels below the window, so a control counts wherever its panel is. Zero
    // catches a missing control and two a duplicated name. The ASSERT ends the whole test, since
    // the checks below need the widget.
    const auto found = window->findChildren<QWidget*>(QLatin1String(row.name));
    ASSERT_EQ(found.size(), 1) << "exactly one control of this name";
    QWidget* w = found.first();
    EXPECT_TRUE(isKind(w, row.kind)) << w->metaObject()->className();
    if (row.caption) {
      EXPECT_EQ(captionOf(w), *row.caption);
    }
    EXPECT_EQ(w->toolTip(), row.tooltip);
    // isEnabled() is also false when a parent is disabled, so this covers the panel around the
    // control too.
    EXPECT_EQ(w->isEnabled(), row.enabled);
    if (row.range) {
      // Sliders and scroll bars share QAbstractSlider, but a progress bar does not, so it needs
      // its own cast. The values stay 0 if neither cast fits.
      int mn = 0, mx = 0, v = 0;
      if (auto* s = qobject_cast<QAbstractSlider*>(w))
        mn = s->minimum(), mx = s->maximum(), v = s->value();
      if (auto* p = qobject_cast<QProgressBar*>(w))
        mn = p->minimum(), mx = p->maximum(), v = p->value();
      EXPECT_EQ(mn, (*row.range)[0]);
      EXPECT_EQ(mx, (*row.range)[1]);
      EXPECT_EQ(v, (*row.range)[2]);
    }
    // Compared for sliders without a range as well. SldEq_3 is the one reversed slider among its
    // SldEq neighbours, so a wrong default would show.
    if (auto* s = qobject_cast<ui::Slider*>(w)) {
      EXPECT_EQ(s->reversed(), row.reversed);
    }
    switch (row.vis) {
      case Vis::Shown:
        // Three separate demands: switched on, not clipped by its panel, and wide enough for its
        // text.
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(inView(w, central));
        EXPECT_TRUE(textFits(w));
        break;
      case Vis::Later:
        // Hidden at start, yet its place and text width must already be right, because later code
        // just makes it visible.
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(inView(w, central)) << "shown in place by code later";
        EXPECT_TRUE(textFits(w));
        break;
      case Vis::Outside:
        EXPECT_FALSE(w->isVisible());
        // isVisibleTo answers as if the window were shown, so false means that the control or a
        // parent below the window is hidden in its own right.
        EXPECT_FALSE(w->isVisibleTo(window)) << "stays out of view";
        break;
    }
  }
}

TEST_F(ControlsTest, ControlArraysHoldTheirElementsInOrder) {
  const Controls& c = window->controls();
  // Works for arrays of any control type. `missing` lists the indices that must hold null. An
  // ASSERT here leaves just the lambda, so the remaining arrays are still checked.
  auto check = [](const auto& arr, const char* base, std::vector<int> missing = {}) {
    for (int i = 0; i < static_cast<int>(arr.size()); ++i) {
      const bool absent = std::find(missing.begin(), missing.end(), i) != missing.end();
      SCOPED_TRACE(std::string(base) + "_" + std::to_string(i));
      if (absent) {
        EXPECT_EQ(arr[i], nullptr);
      } else {
        ASSERT_NE(arr[i], nullptr);
        // The object name must match the slot, for example SldMp3_1 at index 1, so two swapped
        // elements are caught even though both exist.
        EXPECT_EQ(arr[i]->objectName(), QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(i));
      }
    }
  };
  check(c.SldMp3, "SldMp3");
  check(c.Slider2, "Slider2");
  check(c.Check1, "Check1");
  check(c.SldEq, "SldEq");
  check(c.LblTm, "LblTm");
  // Label3 has no rows in the inventory table, so its names are checked here.
  check(c.Label3, "Label3");
  // Slot 0 has no control but is kept as null, so that index 1 still matches the name Sldphaser_1.
  check(c.Sldphaser, "Sldphaser", {0});
  check(c.Slider3, "Slider3");
  check(c.vcompr, "vcompr");
  check(c.Veq1, "Veq1");
}

TEST_F(ControlsTest, ControlsOutsideTheViewKeepValuesAndSignal) {
  Controls& c = window->controls();
  // These three are listed as Outside in the inventory. Hidden controls must still hold values and
  // emit signals, since code can use them as storage and triggers.
  QSignalSpy slider(c.Slider2[2], &QSlider::valueChanged);
  QSignalSpy box(c.Chkrem, &QCheckBox::toggled);
  QSignalSpy text(c.TextR, &QLineEdit::textChanged);
  // setValue emits only on a change. The slider starts at 50, so moving it to 127 gives exactly
  // one signal.
  c.Slider2[2]->setValue(127);
  c.Chkrem->setChecked(true);
  c.TextR->setText(QStringLiteral("5"));
  EXPECT_EQ(slider.count(), 1);
  EXPECT_EQ(box.count(), 1);
  EXPECT_EQ(text.count(), 1);
  EXPECT_EQ(c.Slider2[2]->value(), 127);
  // Made visible, the input list still lies out of view.
  c.cmbInput->setVisible(true);
  // setVisible(true) clears the list's own hidden flag, so what still keeps it invisible is a
  // hidden parent.
  EXPECT_FALSE(c.cmbInput->isVisible());
  c.cmbInput->setVisible(false);
  // Back to the start values, because the inventory test reads the same window and expects 50
  // here.
  c.Slider2[2]->setValue(50);
  c.Chkrem->setChecked(false);
  c.TextR->clear();
}

TEST_F(ControlsTest, ControlsThatShareAPlaceOverlap) {
  const Controls& c = window->controls();
  // geometry() holds position and size together, so equal values mean that one button covers the
  // other exactly and can take its place without the layout moving.
  EXPECT_EQ(c.Cmd_play->geometry(), c.CmdPlw->geometry());
  EXPECT_EQ(c.Cmd_Stop->geometry(), c.CmdStw->geometry());
  // CmdOn is in view at start and CmdOff is hidden, so the pair looks like one button that changes
  // its caption.
  EXPECT_EQ(c.CmdOn->geometry(), c.CmdOff->geometry());
  EXPECT_EQ(c.LblMidi->geometry(), c.LblMp3->geometry());
  // With the line above, all three file-kind labels share one place, and showing one of them in
  // turn looks like a changing text.
  EXPECT_EQ(c.LblMidi->geometry(), c.LblKPX->geometry());
}

TEST_F(ControlsTest, LyricsPaneHasItsSizeAndDarkBackground) {
  const Controls& c = window->controls();
  EXPECT_EQ(c.Picture3->size(), QSize(609, 305));
  EXPECT_EQ(c.Picture3->backgroundColor(), QColor(64, 64, 64));
  // The picture behind the pane has the pane's exact size, so drawing coordinates match widget
  // pixels one to one.
  EXPECT_EQ(c.Picture3->image().size(), QSize(609, 305));
  // A pixel near the middle, as the pane's centre is about (304, 152). The background colour alone
  // could be set without the image ever being filled with it.
  EXPECT_EQ(c.Picture3->image().pixelColor(300, 150), QColor(64, 64, 64));
  EXPECT_EQ(c.Picture1->backgroundColor(), QColor(Qt::black));
  EXPECT_EQ(c.Picture5->backgroundColor(), QColor(Qt::black));
  EXPECT_EQ(c.Picture1->size(), QSize(300, 109));
  EXPECT_EQ(c.Picture5->size(), QSize(284, 109));
}

TEST_F(ControlsTest, WindowHasAFixedSize) {
  // Equal minimum and maximum sizes leave the user nothing to resize.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  // Measured on the central widget, because the menu bar takes its height from the window outside
  // that area.
  EXPECT_EQ(window->centralWidget()->size(), QSize(frmMain::kClientWidth, frmMain::kClientHeight));
}

TEST_F(ControlsTest, TimersHaveTheirNamesAndIntervalsAndNoneRuns) {
  struct T {
    const char* name;
    // Interval in milliseconds.
    int ms;
  };
  const T timers[] = {
      {"Timer1", 1},      {"tmrSYLTmp3", 10}, {"tmrSpectrum", 25},  {"tmrPlaybackPosition", 50},
      {"Timer3", 400},    {"TmrStart", 500},  {"tmrMidiTest", 500}, {"TimTps", 1000},
      {"TmrDigit", 1000}, {"Timer2", 1000}};
  // Runs whatever is already queued first, so a timer started by a delayed call would show up as
  // active below.
  QCoreApplication::processEvents();
  for (const T& t : timers) {
    SCOPED_TRACE(t.name);
    auto* timer = window->findChild<QTimer*>(QLatin1String(t.name));
    ASSERT_NE(timer, nullptr);
    // An interval can be set without starting the timer, so the two checks are independent.
    EXPECT_EQ(timer->interval(), t.ms);
    EXPECT_FALSE(timer->isActive());
  }
  // Qt's default coarse type may be off by about 5 percent; this timer asks for millisecond
  // accuracy.
  EXPECT_EQ(window->controls().Timer1->timerType(), Qt::PreciseTimer);
  // Counts the timers at all levels below the window, so a new one fails here until it has a row
  // in the table. The cast matches the signed type of Qt's size().
  EXPECT_EQ(window->findChildren<QTimer*>().size(), static_cast<qsizetype>(std::size(timers)))
      << "no timer beyond those named";
}

TEST_F(ControlsTest, MenusInOrderWithTheirItems) {
  QMenuBar* bar = window->menuBar();
  QStringList top;
  // The text keeps its ampersand, which marks the shortcut letter: "&File" is displayed as File
  // with Alt+F.
  for (QAction* a : bar->actions()) top << a->text();
  // The extra parentheses keep the commas of the braced list from being read as separate macro
  // arguments.
  EXPECT_EQ(top, (QStringList{"&File", "Opzioni", "Convert"}));

  // Gives each entry as name=text, skipping separators and hidden actions. An entry without an
  // object name starts with the equals sign, as in "=&Recent songs".
  auto visibleItems = [](QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions())
      if (a->isVisible() && !a->isSeparator()) out << a->objectName() + "=" + a->text();
    return out;
  };
  const Controls& c = window->controls();
  EXPECT_EQ(c.MnuFile->objectName(), "MnuFile");
  EXPECT_EQ(c.mnutil->objectName(), "mnutil");
  EXPECT_EQ(c.cvmenu->objectName(), "cvmenu");
  EXPECT_EQ(visibleItems(c.MnuFile),
            (QStringList{"mnew=&DigitalRecorder", "=&Recent songs", "MnuExit=E&xit"}));
  EXPECT_EQ(visibleItems(c.mnutil),
            (QStringList{"SaveC=Salva Configurazione", "inputmenu=Configura Scheda Audio",
                         "=Lyrics encoding"}));
  // The lyric encodings: one radio item each, Standard first and chosen.
  ASSERT_NE(c.MnuLyricEncoding, nullptr);
  // A submenu appears in its parent through its menuAction, so this places the encodings at the
  // end of the Opzioni menu.
  EXPECT_EQ(c.MnuLyricEncoding->menuAction(), c.mnutil->actions().back());
  QStringList names;
  for (QAction* a : c.LyricEncodings->actions()) {
    // The data holds the encoding's name independently of the text displayed, so this compares the
    // set and its order with LyricEncoding::names().
    names << a->data().toString();
    EXPECT_TRUE(a->isCheckable());
  }
  EXPECT_EQ(names, LyricEncoding::names());
  // Exclusive means that checking one item unchecks the previous one, which leaves a single
  // encoding in force.
  EXPECT_TRUE(c.LyricEncodings->isExclusive());
  EXPECT_EQ(c.LyricEncodings->checkedAction()->data().toString(), "Standard");
  EXPECT_EQ(visibleItems(c.cvmenu), (QStringList{"wavp3=Wav to Mp3"}));
  // The File menu's other entries exist but stay hidden.
  for (QAction* a : {c.MnuOpenSong, c.dlsbank}) {
    // Stops before the pointer is used if the action was not created.
    ASSERT_NE(a, nullptr);
    // Being in the menu and invisible explains why visibleItems did not list these two above.
    EXPECT_TRUE(c.MnuFile->actions().contains(a));
    EXPECT_FALSE(a->isVisible());
  }
}

TEST_F(ControlsTest, DisablingAMenuDisablesItsMenuBarEntry) {
  Controls& c = window->controls();
  // The menu and its entry in the bar are separate objects. The entry is the menuAction, and it
  // has to follow the menu's state for the user to be kept out.
  c.mnutil->setEnabled(false);
  EXPECT_FALSE(c.mnutil->menuAction()->isEnabled());
  // Checks the way back and also restores the shared window for the other tests.
  c.mnutil->setEnabled(true);
  EXPECT_TRUE(c.mnutil->menuAction()->isEnabled());
}

}  // namespace
}  // namespace quorvel
