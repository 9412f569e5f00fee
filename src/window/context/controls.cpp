/*
 * Builds the main window's controls, timers and menus and stores a pointer to each in Controls.
 * createControls first makes a hidden holder widget for controls that have no visible place, then
 * runs one add function per panel or group, and finally settles which transport buttons are in
 * front. The panels use fixed pixel coordinates and share the column geometry of the control
 * makers. Qt parents own the objects, so Controls merely points at them. The menus come after the
 * lyrics pane because one of them is attached to it.
 */
#include "window/context/controls.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

#include "common/lyric_encoding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/theme.h"
#include "window/context/control_makers.h"
#include "window/context/control_ops.h"

namespace quorvel {

using namespace control_makers;

namespace {

// The code pages most songs need stand in the submenu itself, the others one level down, so
// no list is taller than the screen.
void addLyricEncodingMenu(Controls& c) {
  // Hangs under mnutil, so addMenus has to create that menu before it calls this function.
  c.MnuLyricEncoding = named(c.mnutil->addMenu(QStringLiteral("Lyrics encoding")),
                             QStringLiteral("MnuLyricEncoding"));
  // One group spans the main list and both submenus, so choosing an entry in one of them clears
  // the check mark in the others. The menu is its parent and deletes it.
  c.LyricEncodings = new QActionGroup(c.MnuLyricEncoding);
  c.LyricEncodings->setObjectName(QStringLiteral("LyricEncodings"));
  c.LyricEncodings->setExclusive(true);
  QMenu* iso = nullptr;
  QMenu* more = nullptr;
  // Group of the entry before. Starting at 0 means that leading entries of group 0 bring no
  // separator. Entries of one group should follow each other in all(): a later return to group 1
  // or 2 would add another separator.
  int group = 0;
  for (const LyricEncoding& e : LyricEncoding::all()) {
    QMenu* menu = c.MnuLyricEncoding;
    if (e.menuGroup() != group) {
      group = e.menuGroup();
      // Group 3 gets no separator of its own, so when it follows group 2 the "More" submenu stands
      // directly below "ISO 8859".
      if (group == 1 || group == 2) c.MnuLyricEncoding->addSeparator();
    }
    if (group == 2) {
      // The submenu is made at its first entry, which fixes its place in the list; a group without
      // entries leaves no empty submenu behind.
      if (!iso)
        iso = named(c.MnuLyricEncoding->addMenu(QStringLiteral("ISO 8859")),
                    QStringLiteral("MnuLyricEncodingIso"));
      menu = iso;
    } else if (group == 3) {
      if (!more)
        more = named(c.MnuLyricEncoding->addMenu(QStringLiteral("More")),
                     QStringLiteral("MnuLyricEncodingMore"));
      menu = more;
    }
    // An encoding with a script shows as its name followed by the script in round brackets;
    // without one, the name stands alone.
    const QString text =
        e.script().isEmpty() ? e.name() : e.name() + QStringLiteral(" (") + e.script() + u')';
    QAction* a = menu->addAction(text);
    a->setObjectName(QStringLiteral("LyricEncoding_") + e.name());
    // Carries the bare name, because the visible text may have the script added and is no reliable
    // key.
    a->setData(e.name());
    a->setCheckable(true);
    // The standard encoding is the one checked at the start.
    a->setChecked(e.isStandard());
    c.LyricEncodings->addAction(a);
  }
}

// The same choice on the lyrics pane's context menu: "Opzioni" is off while an audio song is
// loaded until its first stop, and the pane is where a singer sees the wrong letters.
void addPaneLyricEncodingMenu(Controls& c) {
  // Needs c.Picture3 as its parent and a filled MnuLyricEncoding to copy from, so it runs after
  // both exist. The entries are the same QAction objects as in the main menu, which keeps check
  // marks equal in both places without any code to synchronise them.
  c.PaneLyricEncoding = named(new QMenu(c.Picture3), QStringLiteral("PaneLyricEncoding"));
  QMenu* menu = c.PaneLyricEncoding;
  // A heading, since the style draws a section's title as a bare line.
  menu->addAction(c.MnuLyricEncoding->title())->setEnabled(false);
  menu->addSeparator();
  // Only the top level is walked here; the entries of the submenus are taken over in one go by
  // addActions below.
  for (QAction* a : c.MnuLyricEncoding->actions()) {
    if (a->isSeparator()) {
      menu->addSeparator();
    } else if (QMenu* sub = a->menu()) {
      // A submenu gets a menu of its own with "Pane" added to the name, such as
      // MnuLyricEncodingIsoPane, so that a search by name can tell the two apart. Its entries are
      // still the shared actions.
      QMenu* copy = named(menu->addMenu(sub->title()), sub->objectName() + QStringLiteral("Pane"));
      copy->addActions(sub->actions());
    } else {
      menu->addAction(a);
    }
  }
  // With this policy Qt emits customContextMenuRequested for a right click; under the default
  // policy the signal would not come and the menu would never open.
  c.Picture3->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is the connection's context object, so the connection ends when the menu is destroyed
  // and the lambda cannot use a dead pointer. The signal gives the position relative to the pane,
  // while popup() wants screen coordinates, hence mapToGlobal.
  QObject::connect(
      c.Picture3, &QWidget::customContextMenuRequested, menu,
      [pane = c.Picture3, menu](const QPoint& at) { menu->popup(pane->mapToGlobal(at)); });
}

// Paints a red record sign with a soft halo straight into the box's image. All sizes follow from
// the image's rectangle, so the box must have its geometry before this is called.
void paintRecordIndicator(PictureBox* p) {
  QPainter g(&p->image());
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF r = p->image().rect();
  const QPointF c = r.center();
  // For an image of 36 by 36 this is 11.52, and the halo's radius 1.6 times that, about 18.4. That
  // is slightly more than the 18 pixels to the edge, but there the gradient has faded to almost
  // nothing.
  const qreal rad = std::min(r.width(), r.height()) * 0.32;
  QRadialGradient glow(c, rad * 1.6);
  glow.setColorAt(0, QColor(255, 60, 60, 160));
  glow.setColorAt(1, QColor(255, 60, 60, 0));
  g.setPen(Qt::NoPen);
  g.setBrush(glow);
  g.drawEllipse(c, rad * 1.6, rad * 1.6);
  ui::paintGlyph(g, ui::Glyph::Record, r.adjusted(2, 2, -2, -2), QColor(235, 40, 40));
}

void paintStartPicture(PictureBox* p) {
  QPainter g(&p->image());
  g.setRenderHint(QPainter::Antialiasing);
  // The 2 pixel pen is centred on the outline and reaches 1 pixel outside it, so without this
  // inset the ring would be cut off at the edge of the image.
  const QRectF r = QRectF(p->image().rect()).adjusted(2, 2, -2, -2);
  g.setPen(QPen(QColor(90, 220, 110), 2));
  g.setBrush(QColor(30, 70, 40));
  g.drawEllipse(r);
  // The right inset is smaller than the left one. In an image of 36 by 36 the glyph's box runs
  // from x 8 to 30, so its centre is at 19, one pixel right of the ring's centre.
  ui::paintGlyph(g, ui::Glyph::Play, r.adjusted(6, 6, -4, -6), QColor(120, 240, 140));
}

// A round lamp, light green in the middle and darker towards the rim. In the 10 by 10 picture of
// the EQ panel the inset leaves a disc 8 pixels across.
void paintEqLamp(PictureBox* p) {
  QPainter g(&p->image());
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(p->image().rect()).adjusted(1, 1, -1, -1);
  QRadialGradient lamp(r.center(), r.width() / 2);
  lamp.setColorAt(0, QColor(160, 255, 160));
  lamp.setColorAt(1, QColor(30, 150, 50));
  g.setPen(Qt::NoPen);
  g.setBrush(lamp);
  g.drawEllipse(r);
}

void addSongPanel(Controls& c, QWidget* central) {
  using ui::Glyph;
  // Stands for "no caption" or "no tooltip" in the calls below; the makers set no tooltip when
  // they are given an empty one.
  const QString none;

  // ---- Song panel (top left) ------------------------------------------------------------
  QFrame* song = panel(central, {8, 8, 420, 321}, QString());
  c.CmdCarica = button(song, "CmdCarica", QStringLiteral("LOAD FILE"),
                       QStringLiteral("Load Midi/Mp3/KPX"), {12, 12, 176, 52});
  c.CmdCarica->setGlyph(Glyph::Open, QColor(40, 26, 6));
  c.CmdCarica->setGradient(QColor(255, 190, 80), QColor(230, 130, 20));
  c.CmdCarica->setFont(ui::windowFont(11, true));
  c.CmdEx = button(song, "CmdEx", QStringLiteral("Playlist"), none, {196, 12, 100, 24});
  c.CmdEx->setGlyph(Glyph::Playlist);
  c.CmdMidi = button(song, "CmdMidi", QStringLiteral("SAVE MODIFY"), QStringLiteral("Save Modify"),
                     {196, 40, 100, 24});
  c.CmdMidi->setFont(ui::windowFont(7, true));
  c.CmdPrint = button(song, "CmdPrint", QStringLiteral("Print Lyrics"), none, {304, 12, 104, 24});
  c.CmdPrint->setGlyph(Glyph::Print);
  // The song kind badge: one of the three shows at a time.
  c.LblMidi = label(song, "LblMidi", QStringLiteral("MIDIFILE"), {304, 42, 104, 18}, "badge",
                    Qt::AlignCenter);
  c.LblMp3 = label(song, "LblMp3", QStringLiteral("AUDIO FILE"), {304, 42, 104, 18}, "badge",
                   Qt::AlignCenter);
  c.LblKPX = label(song, "LblKPX", QStringLiteral("KPX  FILE"), {304, 42, 104, 18}, "badge",
                   Qt::AlignCenter);
  // They share one rectangle, so two visible at once would cover each other. All are hidden here
  // and stay so until other code shows the one that fits the song.
  for (Label* l : {c.LblMidi, c.LblMp3, c.LblKPX}) l->hide();

  caption(song, QStringLiteral("Title"), {12, 74, 60, 18}, Qt::AlignLeft | Qt::AlignVCenter);
  c.Title = edit(song, "Title", {76, 74, 332, 20});
  caption(song, QStringLiteral("Artist"), {12, 98, 60, 18}, Qt::AlignLeft | Qt::AlignVCenter);
  c.Artist = edit(song, "Artist", {76, 98, 332, 20});
  caption(song, QStringLiteral("BPM"), {12, 122, 60, 18}, Qt::AlignLeft | Qt::AlignVCenter);
  // The member names do not match the captions: Yizear is the field beside "BPM", and GENERE below
  // is the one beside "Key".
  c.Yizear = edit(song, "Yizear", {76, 122, 70, 20});
  caption(song, QStringLiteral("Key"), {160, 122, 40, 18}, Qt::AlignLeft | Qt::AlignVCenter);
  c.GENERE = edit(song, "GENERE", {204, 122, 204, 20});

  // Elapsed clock mm:ss, with the song length and tempo beside it.
  const QFont clockFont = ui::windowFont(26, true);
  // The minutes are right-aligned and end at x 68, the colon fills 68 to 82, and the seconds start
  // at 82 left-aligned. The digits therefore stay close to the colon on both sides, whatever their
  // width.
  c.lblM = label(song, "lblM", QStringLiteral("00"), {12, 150, 56, 44}, "clock",
                 Qt::AlignRight | Qt::AlignVCenter);
  c.Label5 =
      label(song, "Label5", QStringLiteral(":"), {68, 150, 14, 44}, "clock", Qt::AlignCenter);
  c.lblS = label(song, "lblS", QStringLiteral("00"), {82, 150, 56, 44}, "clock",
                 Qt::AlignLeft | Qt::AlignVCenter);
  for (Label* l : {c.lblM, c.Label5, c.lblS}) l->setFont(clockFont);
  c.lblTime = label(song, "lblTime", none, {146, 156, 70, 16}, "value");
  c.lblBPM = label(song, "lblBPM", QStringLiteral("Bpm: "), {146, 176, 110, 16}, "value");

  // Package facts, shown for packages.
  const char* facts[] = {"KPXTitle", "KPXArtista", "KPXEditore", "KPXDisco", "KPXTono"};
  // Runs parallel to the list of names above: entry i of both must mean the same label, or a label
  // would be found under another one's name. A new fact needs an entry in both lists and a higher
  // loop limit.
  Label** factLabels[] = {&c.KPXTitle, &c.KPXArtista, &c.KPXEditore, &c.KPXDisco, &c.KPXTono};
  // Rows are 18 pixels apart, from y 202 to y 274 for the last, which ends at 291 inside the
  // panel's height of 321.
  for (int i = 0; i < 5; ++i) {
    *factLabels[i] = label(song, facts[i], none, {12, 202 + i * 18, 396, 17});
    (*factLabels[i])->hide();
  }
}

void addRecorderPanel(Controls& c, QWidget* central) {
  using ui::Glyph;
  const QString none;

  // ---- Recorder panel (left, middle) -----------------------------------------------------
  QFrame* rec = panel(central, {8, 337, 420, 186}, QString());
  c.CmdRec = button(rec, "CmdRec", none, none, {12, 12, 56, 44});
  c.CmdRec->setGlyph(Glyph::Record, QColor(235, 50, 50));
  c.CmdMicro = button(rec, "CmdMicro", none, QStringLiteral("MicroLevel On"), {74, 12, 56, 44});
  c.CmdMicro->setGlyph(Glyph::Microphone);
  c.Picture2 = picture(rec, "Picture2", {140, 16, 36, 36}, QColor(48, 51, 58));
  // Drawn once here, into the image; the box's dimming when disabled is switched on right after.
  paintRecordIndicator(c.Picture2);
  c.Picture2->setDimWhenDisabled(true);
  c.PicStart = picture(rec, "PicStart", {182, 16, 36, 36}, QColor(48, 51, 58));
  paintStartPicture(c.PicStart);
  c.PicStart->hide();
  c.LblTm[0] =
      label(rec, indexed("LblTm", 0), QStringLiteral("Record On"), {226, 14, 182, 18}, "recording");
  c.LblTm[1] = label(rec, indexed("LblTm", 1), QStringLiteral(" Press Play"), {226, 34, 182, 18},
                     "recording");
  // Both messages are placed and worded now but hidden, so later code merely has to show them.
  for (Label* l : c.LblTm) l->hide();
  c.lblPos = label(rec, "lblPos", QStringLiteral("Pos: "), {12, 62, 200, 16}, "value");
  c.lblPos->hide();
  c.Pbregg = named(new QProgressBar(rec), QStringLiteral("Pbregg"));
  // Progress is counted in percent. The bar and the position label above it start hidden, and
  // their space in the panel stays reserved.
  c.Pbregg->setRange(0, 100);
  c.Pbregg->setValue(0);
  c.Pbregg->setGeometry(12, 82, 396, 14);
  c.Pbregg->setTextVisible(false);
  c.Pbregg->hide();

  c.lblDigitalRecorder = label(rec, "lblDigitalRecorder", QStringLiteral("Digital Recorder"),
                               {12, 106, 200, 18}, "panelTitle");
  c.lblDigitalRecorder->setFont(ui::windowFont(8, true));
  c.Start_Dig = button(rec, "Start_Dig", QStringLiteral("Start"),
                       QStringLiteral("Save Digital Recorder"), {12, 130, 90, 28});
  c.Start_Dig->setGlyph(Glyph::Record, QColor(235, 50, 50));
  c.Stop_dig = button(rec, "Stop_dig", QStringLiteral("Stop"),
                      QStringLiteral("Stop Digital Recorder"), {108, 130, 90, 28});
  c.Stop_dig->setGlyph(Glyph::Stop);
  c.Save_Digit = button(rec, "Save_Digit", QStringLiteral("Save"),
                        QStringLiteral("Save Digital Recorder"), {204, 130, 90, 28});
  c.Save_Digit->setGlyph(Glyph::Save);
  // The digital recorder's three buttons cannot be clicked until other code enables them.
  for (Button* b : {c.Start_Dig, c.Stop_dig, c.Save_Digit}) b->setEnabled(false);
}

void addLyricsAndTransport(Controls& c, QWidget* central, QWidget* off) {
  using ui::Glyph;
  const QString none;

  // ---- Lyrics pane, position, transport (right) ------------------------------------------
  c.LabelSongLength = label(central, "LabelSongLength", none, {440, 3, 609, 19}, "value");
  c.LabelSongLength->setFont(ui::windowFont(10, true));
  c.Picture3 = picture(central, "Picture3", {440, 24, 609, 305}, ui::colors::LyricsBack);
  // Minimum and maximum are both 0, so the handle cannot move until a real range is set. The
  // slider reaches 4 pixels past the lyrics pane on either side: it starts at 436 instead of 440
  // and is 8 wider.
  c.Sldposition = slider(central, "Sldposition", Qt::Horizontal, 0, 0, 0, {436, 333, 617, 22});

  const QColor playTop(70, 150, 80), playBottom(40, 100, 50);
  // The MIDI button and the audio button CmdPlw use the same rectangle, and so do the two Stop
  // buttons below. Whoever moves one must move its partner too. Only the tooltips tell them apart
  // by eye.
  c.Cmd_play = button(central, "Cmd_play", none, QStringLiteral("Midi"), {440, 359, 60, 40});
  c.CmdPlw = button(central, "CmdPlw", none, QStringLiteral("Audio"), {440, 359, 60, 40});
  for (Button* b : {c.Cmd_play, c.CmdPlw}) {
    b->setGlyph(Glyph::Play);
    b->setGradient(playTop, playBottom);
  }
  c.Cmd_Stop = button(central, "Cmd_Stop", none, QStringLiteral("Midi"), {506, 359, 60, 40});
  c.CmdStw = button(central, "CmdStw", none, QStringLiteral("Audio"), {506, 359, 60, 40});
  for (Button* b : {c.Cmd_Stop, c.CmdStw}) b->setGlyph(Glyph::Stop);
  c.CmdPause = button(central, "CmdPause", none, none, {572, 359, 60, 40});
  c.CmdPause->setGlyph(Glyph::Pause);
  c.BtnMix = button(central, "BtnMix", none, QStringLiteral("MixDown"), {650, 359, 60, 40});
  c.BtnMix->setGlyph(Glyph::Mix);
  // Mixdown starts out of reach and has to be enabled by other code.
  c.BtnMix->setEnabled(false);
  // Melody guide: On and Off share one place, one shows at a time.
  caption(central, QStringLiteral("Melody"), {718, 359, 50, 40}, Qt::AlignRight | Qt::AlignVCenter);
  c.CmdOn = button(central, "CmdOn", QStringLiteral("On"), none, {772, 365, 48, 28});
  c.CmdOff = button(central, "CmdOff", QStringLiteral("Off"), none, {772, 365, 48, 28});
  // With Off hidden, the On button is the one to be seen at first.
  c.CmdOff->hide();
  // Lives on the hidden holder, so its text can be set and read but is not seen.
  c.lblTrackPosition = label(off, "lblTrackPosition", none, {0, 0, 100, 16});
  // The words window for a second screen, at the right end of the transport row.
  c.CmdKara = button(central, "CmdKara", QStringLiteral("Karaoke"), QStringLiteral("Full Screen"),
                     {949, 365, 100, 28});

  // Together the two pictures span the width of the lyrics pane: 440 to 740 and 765 to 1049, with
  // 25 pixels between them.
  c.Picture1 = picture(central, "Picture1", {440, 407, 300, 109}, Qt::black);
  c.Picture5 = picture(central, "Picture5", {765, 407, 284, 109}, Qt::black);
}

// ---- Slider panels (bottom row) --------------------------------------------------------
constexpr int rowY = 530, rowH = 175;

void addKeyTempoPanels(Controls& c, QWidget* central) {
  const QString none;

  // MIDI: tempo, key, SoundFont volume.
  QFrame* midi = panel(central, {8, rowY, 168, rowH}, QStringLiteral("MIDI"));
  // The three columns start at x 8, 60 and 112 and are 48 wide, so the last ends at 160 and leaves
  // 8 pixels to the edge of the 168 wide panel. This caption is made with label(), since it is a
  // named control, and therefore needs its small font set by hand further down.
  c.Label2 = label(midi, "Label2", QStringLiteral("Tempo"), captionRect(8, 48), "caption",
                   Qt::AlignCenter);
  c.LblTempo =
      label(midi, "LblTempo", QStringLiteral("0%"), valueRect(8, 48), "value", Qt::AlignCenter);
  c.LblTempo->setToolTip(QStringLiteral("Tempo Midi"));
  // The neutral position is 10, the middle of 0 to 20, and the label above shows it as 0%. The
  // audio and package tempo sliders run from -30 to 30 around 0 instead, so a value cannot be
  // passed from one kind to the other unchanged.
  c.SldTempo = slider(midi, "SldTempo", Qt::Vertical, 0, 20, 10, sliderRect(8, 48), false, true,
                      QStringLiteral("TempoMidi"));
  c.SldTempo->setTickPosition(QSlider::TicksLeft);
  // Puts marks at 0, 5, 10, 15 and 20, so the neutral middle has one.
  c.SldTempo->setTickInterval(5);
  c.Label2->setFont(ui::windowFont(7));
  c.Label15 = label(midi, "Label15", QStringLiteral("Pitch"), captionRect(60, 48), "caption",
                    Qt::AlignCenter);
  c.Label15->setFont(ui::windowFont(7));
  c.LblPitch =
      label(midi, "LblPitch", QStringLiteral("0"), valueRect(60, 48), "value", Qt::AlignCenter);
  c.LblPitch->setToolTip(QStringLiteral("Pitch Midi"));
  // Runs from -10 to 10 and is not reversed, whereas the key sliders for audio songs and packages
  // run from -8 to 8 with the reversed flag set.
  c.Vscroll1 = slider(midi, "Vscroll1", Qt::Vertical, -10, 10, 0, sliderRect(60, 48), false, true,
                      QStringLiteral("MidiPitch"));
  // The lowest value is 1, so this slider never delivers 0.
  c.Sldvol = slider(midi, "Sldvol", Qt::Vertical, 1, 10, 5, sliderRect(112, 48), false, false, none,
                    QStringLiteral("MIDI"));
  // The visible text is read back from the slider, so the two cannot differ. The other volume, mix
  // and effect sliders do the same.
  caption(midi, c.Sldvol->caption(), captionRect(112, 48));

  // Audio song: key, tempo, mixer volume.
  QFrame* audio = panel(central, {184, rowY, 168, rowH}, QStringLiteral("AUDIO"));
  c.LblTone =
      label(audio, "LblTone", QStringLiteral("0"), valueRect(8, 48), "value", Qt::AlignCenter);
  // Element 0 is the key and element 1 the tempo. The two flags after the rectangle are reversed
  // and snap, in that order.
  c.SldMp3[0] = slider(audio, indexed("SldMp3", 0), Qt::Vertical, -8, 8, 0, sliderRect(8, 48), true,
                       true, QStringLiteral("Pitch"));
  caption(audio, QStringLiteral("Key"), captionRect(8, 48));
  c.Lbltmp =
      label(audio, "Lbltmp", QStringLiteral("0%"), valueRect(60, 48), "value", Qt::AlignCenter);
  c.SldMp3[1] = slider(audio, indexed("SldMp3", 1), Qt::Vertical, -30, 30, 0, sliderRect(60, 48),
                       true, true, QStringLiteral("Tempo"));
  caption(audio, QStringLiteral("Tempo"), captionRect(60, 48));
  // Counts from 0 to 100, unlike the MIDI volume with its 1 to 10; both start near the middle.
  c.SldVolume = slider(audio, "SldVolume", Qt::Vertical, 0, 100, 50, sliderRect(112, 48), false,
                       false, none, QStringLiteral("AUDIO"));
  caption(audio, c.SldVolume->caption(), captionRect(112, 48));

  // Package: key and tempo.
  QFrame* kpx = panel(central, {360, rowY, 116, rowH}, QStringLiteral("KPX"));
  c.LblToneM =
      label(kpx, "LblToneM", QStringLiteral("0"), valueRect(8, 48), "value", Qt::AlignCenter);
  // Despite its name this is the key slider of a package; the tempo is Hstempo below.
  c.HscrollTempo = slider(kpx, "HscrollTempo", Qt::Vertical, -8, 8, 0, sliderRect(8, 48), true,
                          true, QStringLiteral("Pitch Multitrack"));
  caption(kpx, QStringLiteral("Key"), captionRect(8, 48));
  c.LbltKTM =
      label(kpx, "LbltKTM", QStringLiteral("0%"), valueRect(60, 48), "value", Qt::AlignCenter);
  c.LbltKTM->setToolTip(QStringLiteral("Tempo KPX"));
  c.Hstempo = slider(kpx, "Hstempo", Qt::Vertical, -30, 30, 0, sliderRect(60, 48), true, true,
                     QStringLiteral("Tempo KPX"));
  caption(kpx, QStringLiteral("Tempo"), captionRect(60, 48));
}

// Fills four track slots, but only the first two appear in the panel. The others go to the hidden
// holder, so code can index all four in the same way.
void addMixPanel(Controls& c, QWidget* central, QWidget* off) {
  const QString none;

  // Track mixer: two track slots with their mute boxes, and the master volume.
  QFrame* mix = panel(central, {484, rowY, 196, rowH}, QStringLiteral("MIX"));
  // Has texts for the two visible slots only, which is why each use below is guarded by i < 2.
  const char* trackCaps[] = {"Music Track", "VOICE"};
  for (int i = 0; i < 4; ++i) {
    QWidget* parent = i < 2 ? static_cast<QWidget*>(mix) : off;
    const int x = 8 + i * 62;
    // The mute box takes the row where other panels have the value label. With x at 8 for the
    // first slot and 70 for the second, the boxes stand at 32 and 94, about the middle of their 62
    // wide columns.
    c.Check1[i] = check(parent, indexed("Check1", i), none, {x + 24, kColTop, 16, 16});
    c.Slider2[i] =
        slider(parent, indexed("Slider2", i), Qt::Vertical, 1, 127, 50, sliderRect(x, 62), false,
               false, none, i < 2 ? QString::fromLatin1(trackCaps[i]) : QString());
    c.Label3[i] = label(parent, indexed("Label3", i), none, {x, kCaptionTop + 14, 62, 14},
                        "caption", Qt::AlignCenter);
    c.Label3[i]->setFont(ui::windowFont(7));
    if (i < 2) caption(mix, c.Slider2[i]->caption(), captionRect(x, 62));
  }
  // The last slot differs from the rest: it is switched off, and its slider goes from the 50 set
  // in the loop down to its minimum, which is 1 and not 0.
  c.Check1[3]->setToolTip(QStringLiteral("Channel Mute"));
  c.Check1[3]->setEnabled(false);
  c.Slider2[3]->setValue(c.Slider2[3]->minimum());
  c.Slider2[3]->setEnabled(false);
  // Slot 2 was also given x 132, but it lies on the hidden holder, so this column of the panel is
  // free for the master volume.
  c.Slider1 = slider(mix, "Slider1", Qt::Vertical, 0, 10, 5, sliderRect(132, 56), false, false,
                     none, QStringLiteral("MASTER"));
  caption(mix, c.Slider1->caption(), captionRect(132, 56));
}

void addEqPanel(Controls& c, QWidget* central) {
  // Voice equaliser: seven bands.
  QFrame* eq = panel(central, {688, rowY, 224, rowH}, QStringLiteral("EQ"));
  // A small lamp beside the panel's title, painted now and kept hidden until other code shows it.
  c.PicEq = picture(eq, "PicEq", {36, 8, 10, 10}, QColor(48, 51, 58));
  paintEqLamp(c.PicEq);
  c.PicEq->hide();
  c.Chkequalizer = button(eq, "Chkequalizer", QStringLiteral("EQ/ON"),
                          QStringLiteral("EqEffects  On/Off"), {104, 4, 56, 20});
  c.CmdReset =
      button(eq, "CmdReset", QStringLiteral("Reset"), QStringLiteral("Reset Eq"), {164, 4, 52, 20});
  for (Button* b : {c.Chkequalizer, c.CmdReset}) b->setFont(ui::windowFont(7, true));
  for (int i = 0; i < 7; ++i) {
    const int x = 6 + i * 30;
    // The seven sliders stand 30 pixels apart, from x 6 to x 186, and end at 216 in a panel 224
    // wide. No value label sits above them, so they begin 10 pixels higher than other sliders. The
    // last argument is the reversed flag, which is true for index 3 alone, so the seven are not
    // set up alike.
    c.SldEq[i] = slider(eq, indexed("SldEq", i), Qt::Vertical, -10, 10, 0,
                        {x, kSliderTop - 10, 30, kSliderH + 14}, i == 3);
  }
  c.lblEqBands =
      label(eq, "lblEqBands", QStringLiteral("40  100   200   1.5k  3k    4k    5k    8k"),
            {6, kCaptionTop + 6, 214, 16}, "caption");
  {
    // One label holds all the frequencies, spaced by blanks, so their positions depend on a
    // fixed-width font. Where this family is not installed Qt picks another, and the spacing
    // shifts. The size is set through setPointSizeF because setPointSize takes whole numbers only.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPointSizeF(6.5);
    c.lblEqBands->setFont(mono);
  }
}

void addFxPanel(Controls& c, QWidget* central) {
  const QString none;

  // Voice reverb and music compressor. A package's two on/off boxes go under the captions,
  // so these sliders are shorter than the others and every control stays inside the panel.
  QFrame* fx = panel(central, {920, rowY, 136, rowH}, QStringLiteral("FX"));
  // Height taken from the sliders to make room for the boxes. The sliders run from y 44 to 132
  // instead of 148, the captions from 134 to 150, and the boxes from 150 to 166, within the
  // panel's height of 175.
  constexpr int kFxRaise = 16;
  // Only the bottom edge moves up, so the tops still line up with the sliders of the other panels.
  const auto fxSlider = [](int x) { return sliderRect(x, 60).adjusted(0, 0, 0, -kFxRaise); };
  const auto fxCaption = [](int x) { return captionRect(x, 60).translated(0, -kFxRaise); };
  c.LblComp = label(fx, "LblComp", QStringLiteral("MusicCompress"), {28, 5, 104, 16}, "caption",
                    Qt::AlignRight | Qt::AlignVCenter);
  c.LblComp->hide();
  c.LblRev = label(fx, "LblRev", none, valueRect(6, 60), "value", Qt::AlignCenter);
  c.Sldrev = slider(fx, "Sldrev", Qt::Vertical, 0, 10, 3, fxSlider(6), false, false, none,
                    QStringLiteral("Voice Reverb"));
  caption(fx, c.Sldrev->caption(), fxCaption(6));
  c.LblCompr = label(fx, "LblCompr", none, valueRect(70, 60), "value", Qt::AlignCenter);
  // Only element 1 of this array gets a widget here, and its name, Sldphaser_1, keeps that index.
  // Its reversed flag is set, unlike that of the reverb slider beside it.
  c.Sldphaser[1] =
      slider(fx, indexed("Sldphaser", 1), Qt::Vertical, 0, 10, 2, fxSlider(70), true, false,
             QStringLiteral("Compressor  Level"), QStringLiteral("Music Compr"));
  caption(fx, c.Sldphaser[1]->caption(), fxCaption(70));
  c.ChkRev = check(fx, "ChkRev", QStringLiteral("Rev"), {10, kCaptionTop, 56, 16},
                   QStringLiteral("Reverb On/Off"));
  c.Chkphaser = check(fx, "Chkphaser", QStringLiteral("Cmp"), {74, kCaptionTop, 56, 16},
                      QStringLiteral("Compressor On/Off"));
  // The row stays reserved while the boxes are hidden, so showing them moves nothing else.
  for (QCheckBox* b : {c.ChkRev, c.Chkphaser}) {
    b->setFont(ui::windowFont(7));
    b->hide();
  }
}

// Everything here sits on the hidden holder. Code can still read and set these controls, but Qt
// reports isVisible() as false for a child of a hidden parent, even after its own show(). Use
// isHidden() to learn a control's own state.
void addOffscreenControls(Controls& c, QWidget* off) {
  const QString none;

  // ---- Outside the visible area ----------------------------------------------------------
  c.cmdKaraokeWindowShow = button(
      off, "cmdKaraokeWindowShow", QStringLiteral("FullScreen"),
      QStringLiteral("Karaoke words window - double click for full screen mode"), {0, 30, 80, 24});
  c.CmdEq = button(off, "CmdEq", QStringLiteral("Equaliz"), none, {0, 60, 80, 24});
  c.Cominput = button(off, "Cominput", none, QStringLiteral("Input Control"), {0, 90, 40, 24});
  c.Comout = button(off, "Comout", none, QStringLiteral("Output Control"), {50, 90, 40, 24});
  c.cmdstop = button(off, "cmdstop", none, QStringLiteral("StopRecorder"), {100, 90, 40, 24});
  c.cmdstop->setEnabled(false);
  c.cmdplaystop = button(off, "cmdplaystop", none, none, {150, 90, 40, 24});
  c.cmdplaystop->setEnabled(false);
  c.LblPrenota = label(off, "LblPrenota", none, {0, 120, 100, 16});
  c.LblRem = label(off, "LblRem", QStringLiteral(" Vocal Remove"), {0, 140, 100, 16});
  c.LblRem->hide();
  c.Picture6 = picture(off, "Picture6", {0, 160, 32, 32}, QColor(48, 51, 58));
  c.Picture6->hide();
  c.Chkrem = check(off, "Chkrem", none, {100, 120, 20, 16});
  c.Chkrem->setProperty("tag", QStringLiteral("Devocalizzatore"));
  c.chkAmp = check(off, "chkAmp", QStringLiteral("Amplitude"), {100, 140, 100, 16});
  c.Chkcmp = check(off, "Chkcmp", QStringLiteral("Compr"), {100, 160, 100, 16});
  c.Chklow = check(off, "Chklow", QStringLiteral("BassBoost"), {100, 180, 100, 16});
  c.chkBPMCallback = check(off, "chkBPMCallback", QStringLiteral("BPM by period of seconds:"),
                           {100, 200, 200, 16});
  c.SldMidi = slider(off, "SldMidi", Qt::Horizontal, 0, 127, 0, {0, 220, 100, 20});
  c.SldMidi->setEnabled(false);
  // Only element 0 is created here, while vcompr and Veq1 below get two elements each.
  c.Slider3[0] = slider(off, indexed("Slider3", 0), Qt::Horizontal, 0, 10, 0, {0, 240, 100, 20},
                        false, false, QStringLiteral("BassBooster"));
  for (int i = 0; i < 2; ++i) {
    c.vcompr[i] =
        slider(off, indexed("vcompr", i), Qt::Horizontal, 0, 10, 0, {0, 260 + i * 20, 100, 20},
               false, false, none, QStringLiteral("Gain Audio"));
    // No range is set, so these scroll bars keep Qt's default of 0 to 99.
    c.Veq1[i] = named(new QScrollBar(Qt::Vertical, off), indexed("Veq1", i));
    c.Veq1[i]->setGeometry(200 + i * 20, 220, 16, 80);
  }
  c.sldInputLevel = slider(off, "sldInputLevel", Qt::Vertical, 0, 100, 20, {300, 220, 30, 100},
                           false, false, QStringLiteral("Record Level"));
  c.SliderPosition = slider(off, "SliderPosition", Qt::Horizontal, 0, 100, 0, {0, 300, 100, 20});
  c.TextR = edit(off, "TextR", {0, 330, 60, 20});
  c.TextRec = edit(off, "TextRec", {70, 330, 60, 20});
  // Starts without entries, so it has no current item until something fills it.
  c.cmbInput = named(new QComboBox(off), QStringLiteral("cmbInput"));
  c.cmbInput->setGeometry(0, 360, 200, 22);
}

void addTimers(Controls& c, QWidget* window) {
  // ---- Timers (none runs until code starts it) -------------------------------------------
  c.Timer1 = timer(window, "Timer1", 1, Qt::PreciseTimer);
  // The two shortest timers ask for precise timing. The others use the coarse default, where Qt
  // may shift a shot by about 5 percent, or some 50 ms for an interval of 1000.
  c.tmrSYLTmp3 = timer(window, "tmrSYLTmp3", 10, Qt::PreciseTimer);
  // At 25 ms this gives up to 40 shots a second, and the 50 ms timer below up to 20.
  c.tmrSpectrum = timer(window, "tmrSpectrum", 25);
  c.tmrPlaybackPosition = timer(window, "tmrPlaybackPosition", 50);
  c.Timer3 = timer(window, "Timer3", 400);
  c.TmrStart = timer(window, "TmrStart", 500);
  c.tmrMidiTest = timer(window, "tmrMidiTest", 500);
  c.TimTps = timer(window, "TimTps", 1000);
  c.TmrDigit = timer(window, "TmrDigit", 1000);
  c.Timer2 = timer(window, "Timer2", 1000);
}

void addMenus(Controls& c, QMenuBar* menuBar) {
  // ---- Menus -------------------------------------------------------------------------------
  c.MnuFile = named(menuBar->addMenu(QStringLiteral("&File")), QStringLiteral("MnuFile"));
  c.mnew = action(c.MnuFile, "mnew", QStringLiteral("&DigitalRecorder"));
  // This entry and dlsbank have no text and are hidden below. They exist as named actions without
  // taking up a line in the menu.
  c.MnuOpenSong = action(c.MnuFile, "MnuOpenSong", QString());
  c.dlsbank = action(c.MnuFile, "dlsbank", QString());
  c.MnuOpenSong->setVisible(false);
  c.dlsbank->setVisible(false);
  // Filled by the shell from the list of songs loaded before.
  c.MnuRecent =
      named(c.MnuFile->addMenu(QStringLiteral("&Recent songs")), QStringLiteral("MnuRecent"));
  c.MnuFile->addSeparator();
  c.MnuExit = action(c.MnuFile, "MnuExit", QStringLiteral("E&xit"));
  c.mnutil = named(menuBar->addMenu(QStringLiteral("Opzioni")), QStringLiteral("mnutil"));
  c.SaveC = action(c.mnutil, "SaveC", QStringLiteral("Salva Configurazione"));
  c.inputmenu = action(c.mnutil, "inputmenu", QStringLiteral("Configura Scheda Audio"));
  c.mnutil->addSeparator();
  addLyricEncodingMenu(c);
  // Copies the menu filled by the call before it, so these two calls cannot be swapped.
  addPaneLyricEncodingMenu(c);
  c.cvmenu = named(menuBar->addMenu(QStringLiteral("Convert")), QStringLiteral("cvmenu"));
  c.wavp3 = action(c.cvmenu, "wavp3", QStringLiteral("Wav to Mp3"));
}

}  // namespace

// Meant to run once for a given Controls: a second call would build a second set of widgets and
// overwrite the pointers to the first, which would live on under their parents. The window owns
// the timers, the central widget the panels, and the menu bar its menus.
void createControls(Controls& c, QWidget* window, QWidget* central, QMenuBar* menuBar) {
  c.offscreen = new QWidget(central);
  c.offscreen->setObjectName(QStringLiteral("offscreen"));
  // Places the holder 100 pixels beyond the central widget's right edge, measured by its width at
  // this moment.
  c.offscreen->setGeometry(central->width() + 100, 0, 400, 400);
  // Hiding the holder hides all its children at once and leaves each child's own shown or hidden
  // flag alone.
  c.offscreen->hide();
  QWidget* off = c.offscreen;

  // In this order: it is the order of the focus chain and of overlapping controls.
  addSongPanel(c, central);
  addRecorderPanel(c, central);
  addLyricsAndTransport(c, central, off);
  addKeyTempoPanels(c, central);
  addMixPanel(c, central, off);
  addEqPanel(c, central);
  addFxPanel(c, central);
  addOffscreenControls(c, off);
  addTimers(c, window);
  addMenus(c, menuBar);

  // The transports share a place; a load brings the one of its song kind to the front.
  // Before any load the MIDI one is shown: both are enabled, and the one behind could not
  // be clicked.
  putInFront(c.Cmd_play, c.CmdPlw);
  // Play and Stop have to change together, or the Play button of one song kind would stand beside
  // the Stop button of the other.
  putInFront(c.Cmd_Stop, c.CmdStw);
}

}  // namespace quorvel
