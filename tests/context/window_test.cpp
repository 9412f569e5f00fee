// The main window's behaviour as a window: keys reach the hook first, closing asks the hook,
// sliders run in their direction, pictures keep their drawing, the two small windows, and a
// screenshot for people to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/theme.h"
#include "qt_app.h"
#include "testdata.h"
#include "window/context/forms/form1.h"
#include "window/context/forms/level_window.h"
#include "window/context/frm_main.h"

namespace quorvel {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object must exist before any widget is constructed.
    testing::qtApp();
    window = std::make_unique<frmMain>();
    window->show();
    // Delivers the pending show and layout events, so that tests act on a window with its final
    // geometry.
    QCoreApplication::processEvents();
  }
  std::unique_ptr<frmMain> window;
};

// Hands the window's events to the test's own functions.
struct TestEvents final : WindowEvents {
  // Both functions have harmless defaults, ignoring keys and allowing the close, so a test
  // replaces only the one it watches and an unexpected call does not hit an empty std::function.
  std::function<void(int, Qt::KeyboardModifiers)> key = [](int, Qt::KeyboardModifiers) {};
  std::function<bool()> close = [] { return true; };
  void keyDown(int k, Qt::KeyboardModifiers m) override { key(k, m); }
  bool mayClose() override { return close(); }
};

TEST_F(WindowTest, KeysReachTheHookOnceWhateverHasTheFocus) {
  std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
  TestEvents events;
  events.key = [&](int k, Qt::KeyboardModifiers m) {
    // QTest sends a separate press of Shift before a click with ShiftModifier. Dropping it leaves
    // one entry for each of the four clicks below.
    if (k != Qt::Key_Shift) keys.emplace_back(k, m);  // Shift is a key press of its own
  };
  window->setEvents(&events);
  Controls& c = window->controls();

  QTest::keyClick(window.get(), Qt::Key_S);
  // A line edit takes the key as text; a button lets it travel up to its parents.
  QTest::keyClick(c.Title, Qt::Key_S, Qt::ShiftModifier);
  QTest::keyClick(c.CmdCarica, Qt::Key_S);
  QTest::keyClick(c.Slider1, Qt::Key_A);
  // Four clicks must give exactly four entries. A key that a button ignores is offered to its
  // parents in turn, so a hook called at every stop would report it several times. This is an
  // ASSERT because the next lines index the vector.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].first, Qt::Key_S);
  // The second entry is the click on the line edit. The modifier reaches the hook, while the text
  // QTest makes from the key code stays a lower-case "s".
  EXPECT_EQ(keys[1].second, Qt::ShiftModifier);
  EXPECT_EQ(keys[2].first, Qt::Key_S);
  EXPECT_EQ(keys[3].first, Qt::Key_A);
  // The control still gets the key after the window.
  EXPECT_EQ(c.Title->text(), QStringLiteral("s"));
}

// Guards the other side of the once-per-press rule: one event travelling up through parents must
// be counted once, but two presses alike in key, modifiers and target must not be merged into one.
TEST_F(WindowTest, TheSameKeyTwiceIsTwoPresses) {
  int count = 0;
  TestEvents events;
  events.key = [&](int, Qt::KeyboardModifiers) { ++count; };
  window->setEvents(&events);
  QTest::keyClick(window->controls().CmdPause, Qt::Key_S);
  QTest::keyClick(window->controls().CmdPause, Qt::Key_S);
  EXPECT_EQ(count, 2);
}

TEST_F(WindowTest, KeysOfOtherWindowsDoNotReachTheHook) {
  int count = 0;
  TestEvents events;
  events.key = [&](int, Qt::KeyboardModifiers) { ++count; };
  window->setEvents(&events);
  // The builder has the main window as its parent, so a hook that merely followed the parent chain
  // would wrongly take its keys. What counts is the window the focus control belongs to.
  Form1 builder(window.get());
  builder.show();
  QTest::keyClick(builder.TxtTitle, Qt::Key_S);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(builder.TxtTitle->text(), QStringLiteral("s"));
}

TEST_F(WindowTest, ClosingAsksTheHook) {
  bool allow = false;
  int asked = 0;
  TestEvents events;
  events.close = [&] {
    ++asked;
    return allow;
  };
  window->setEvents(&events);
  // close() returns false when the close event is refused, and the window then stays on screen.
  // The hook is asked afresh at each attempt, so the earlier refusal does not stick and the count
  // ends at 2.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  allow = true;
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(asked, 2);
}

// Clicks `s` near its top (vertical) or left end, starting from the middle of its range:
// true when the value moved toward the minimum.
bool clickNearStartLowers(ui::Slider* s) {
  const int old = s->value();
  // The range needs room on both sides of the middle: 0 to 100 gives 50, but 0 to 0 gives 0 and no
  // click could move the thumb.
  const int mid = (s->minimum() + s->maximum()) / 2;
  s->setValue(mid);
  // Three pixels in from the edge lies well away from the centred thumb, so the click lands at the
  // start of the slider and not on the thumb itself.
  const QPoint at =
      s->orientation() == Qt::Vertical ? QPoint(s->width() / 2, 3) : QPoint(3, s->height() / 2);
  QTest::mouseClick(s, Qt::LeftButton, {}, at);
  const bool lowered = s->value() < mid;
  // Without this check a click that did nothing would return false and pass for a slider with its
  // maximum at the start.
  EXPECT_NE(s->value(), mid) << "the click moved the slider";
  // Puts the old value back, so the slider is left as it was found for whatever the test does
  // next.
  s->setValue(old);
  return lowered;
}

TEST_F(WindowTest, SlidersRunInTheirDirection) {
  Controls& c = window->controls();
  // Gives the position slider a range to move in; the last line of the test sets the maximum to 0
  // again.
  c.Sldposition->setMaximum(100);
  struct Case {
    ui::Slider* slider;
    bool minimumAtTopOrLeft;
  };
  // Direction belongs to the single slider, not to its array: SldEq[2] has its minimum at the
  // start, while SldEq[3] has its maximum there. Both orientations go through the same helper.
  const Case cases[] = {
      {c.Slider2[0], true}, {c.SldEq[2], true},      {c.Slider1, true},
      {c.SldTempo, true},   {c.SldEq[3], false},     {c.SldMp3[0], false},
      {c.Hstempo, false},   {c.Sldphaser[1], false}, {c.Sldposition, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.slider->objectName().toStdString());
    EXPECT_EQ(clickNearStartLowers(k.slider), k.minimumAtTopOrLeft);
  }
  c.Sldposition->setMaximum(0);
}

// The exact results, 49 and 1, depend on the starting values and step sizes the window gives these
// sliders, since nothing is set here. Changing either in the window means changing the numbers
// below.
TEST_F(WindowTest, UpKeyMovesTheThumbUp) {
  Controls& c = window->controls();
  // Slider2: 1 (loudest) at the top, so Up lowers the value.
  c.Slider2[0]->setFocus();
  QTest::keyClick(c.Slider2[0], Qt::Key_Up);
  EXPECT_EQ(c.Slider2[0]->value(), 49);
  // SldMp3(0) is reversed: its maximum is at the top.
  QTest::keyClick(c.SldMp3[0], Qt::Key_Up);
  EXPECT_EQ(c.SldMp3[0]->value(), 1);
}

TEST_F(WindowTest, LabelsReportClicks) {
  ui::Label* l = window->controls().LblPitch;
  int clicks = 0;
  QObject::connect(l, &ui::Label::clicked, [&] { ++clicks; });
  QTest::mouseClick(l, Qt::LeftButton);
  // Qt does not pass mouse presses on to a disabled widget's handlers, so the second click must
  // leave the count at 1.
  l->setEnabled(false);
  QTest::mouseClick(l, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(PictureBox, KeepsItsDrawingAcrossRepaintsAndClearsToItsBackground) {
  testing::qtApp();
  ui::PictureBox box;
  box.resize(40, 30);
  box.setBackgroundColor(QColor(64, 64, 64));
  // Drawing goes into the box's own image rather than straight onto the widget, which is why it
  // can survive repaints. refresh() then brings the change to the screen.
  box.image().setPixelColor(5, 5, Qt::red);
  box.refresh();
  box.show();
  QCoreApplication::processEvents();
  box.resize(60, 30);  // growing keeps what is drawn, fills the new part
  // The width grows from 40 to 60, so x = 5 lies in the old part and must stay red, while x = 55
  // lies in the added columns and must have the background colour.
  EXPECT_EQ(box.image().size(), QSize(60, 30));
  EXPECT_EQ(box.image().pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(box.image().pixelColor(55, 5), QColor(64, 64, 64));
  // grab() runs the widget's painting, so this checks what is shown on screen, not just what the
  // image holds.
  const QImage shown = box.grab().toImage();
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
  box.clear();
  EXPECT_EQ(box.image().pixelColor(5, 5), QColor(64, 64, 64));
  // The new colour reaches the image without another clear(). The pixel was already grey from the
  // clear() above, so this says nothing about a drawing that is present when the colour changes.
  box.setBackgroundColor(Qt::black);
  EXPECT_EQ(box.image().pixelColor(5, 5), QColor(Qt::black));
}

TEST(Forms, PackageBuilderHasItsFieldsInViewAndTheBrowserOutOfIt) {
  testing::qtApp();
  Form1 f;
  f.show();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Crea KPX File"));
  EXPECT_EQ(f.size(), QSize(400, 319));
  // isVisible() is true only if the parents are shown too, so the form has to be shown before
  // these checks.
  for (QLineEdit* e : {f.TxtTitle, f.TxtArt, f.TxtEditore, f.TxtDisco, f.TxtTono}) {
    SCOPED_TRACE(e->objectName().toStdString());
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->maxLength(), 30);
  }
  // The limit also applies to text set from code: 40 characters go in and the first 30 remain.
  f.TxtTitle->setText(QString(40, QLatin1Char('x')));
  EXPECT_EQ(f.TxtTitle->text().size(), 30);
  EXPECT_EQ(f.CmdSalva->text(), QStringLiteral("SalvaTag"));
  EXPECT_EQ(f.Command5->text(), QStringLiteral("CreaKPX"));
  EXPECT_FALSE(f.Command5->isEnabled());
  EXPECT_TRUE(f.ProgressBar1->isVisible());
  EXPECT_TRUE(f.overallprogress->isVisible());
  QStringList labels;
  // The labels are looked up by their text because the search covers all descendants, whatever
  // their names or order.
  for (QLabel* l : f.findChildren<QLabel*>()) labels << l->text();
  for (const char* t : {"Titolo", "Interprete", "Autori", "Editore"})
    EXPECT_TRUE(labels.contains(t)) << t;
  EXPECT_TRUE(labels.contains(QStringLiteral("Tonalità")));
  EXPECT_TRUE(labels.contains(QStringLiteral("File(s) to add to archive (* and ? are allowed) :")));

  // A null caption means that only the hiding is checked. A caption may be given only for buttons
  // and check boxes, since the loop casts to QAbstractButton and uses the result at once; a line
  // edit there would give a null pointer.
  struct Hidden {
    QWidget* w;
    const char* caption;
  };
  const Hidden hidden[] = {{f.password, nullptr},
                           {f.Check1, "Preserve path info"},
                           {f.Text1, nullptr},
                           {f.Command1, "..."},
                           {f.Command2, "&Refresh"},
                           {f.lv, nullptr},
                           {f.Command3, "&Extract selected file(s)..."},
                           {f.Command6, "Remove selected file..."},
                           {f.Command7, "Wildcards extract"},
                           {f.Text2, nullptr},
                           {f.Command4, "..."},
                           {f.CmdSave, "TITOLO"}};
  // These controls exist and keep their captions although they are not shown, so code that uses
  // them still finds them. An ampersand in a caption marks the shortcut letter and is part of what
  // text() returns.
  for (const Hidden& h : hidden) {
    SCOPED_TRACE(h.w->objectName().toStdString());
    EXPECT_FALSE(h.w->isVisible());
    if (h.caption) {
      EXPECT_EQ(qobject_cast<QAbstractButton*>(h.w)->text(), QString::fromUtf8(h.caption));
    }
  }
  QStringList cols;
  for (int i = 0; i < f.lv->columnCount(); ++i) cols << f.lv->headerItem()->text(i);
  EXPECT_EQ(cols, (QStringList{"Name", "Date", "Size", "Compressed", "Comment"}));
  f.grab().save(QString::fromStdString((quorvel::testing::artifactsDir() / "form1.png").string()));
}

TEST(Forms, LevelWindow) {
  testing::qtApp();
  frmLiveSpec f;
  f.show();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Level"));
  // Equal minimum and maximum sizes make the window impossible to resize, which fits the missing
  // maximize button.
  EXPECT_EQ(f.minimumSize(), f.maximumSize());
  EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
  // The meters are numbered from 1, so slot 0 stays null and a loop over the array must skip it.
  EXPECT_EQ(f.picVUMeter[0], nullptr);
  ASSERT_NE(f.picVUMeter[1], nullptr);
  EXPECT_EQ(f.picVUMeter[1]->objectName(), QStringLiteral("picVUMeter_1"));
  EXPECT_EQ(f.picVUMeter[1]->backgroundColor(), QColor(Qt::black));
  EXPECT_EQ(f.picVUMeter[1]->foregroundColor(), QColor(Qt::yellow));
  EXPECT_EQ(f.Text1->text(), QStringLiteral("Level"));
  ui::Slider* s = f.sldEQR[0];
  EXPECT_EQ(s->objectName(), QStringLiteral("sldEQR_0"));
  EXPECT_EQ(s->minimum(), 0);
  EXPECT_EQ(s->maximum(), 100);
  EXPECT_EQ(s->value(), 50);
  EXPECT_EQ(s->tickInterval(), 5);
  // The slider runs from 0 to 100, so the helper starts at 50, and a click near the top must give
  // a smaller value.
  EXPECT_TRUE(clickNearStartLowers(s)) << "0 (full level) at the top";
  EXPECT_EQ(f.tmrLiveSpec->objectName(), QStringLiteral("tmrLiveSpec"));
  // 25 milliseconds is 40 ticks a second once the timer runs. Showing the window does not start
  // it.
  EXPECT_EQ(f.tmrLiveSpec->interval(), 25);
  EXPECT_FALSE(f.tmrLiveSpec->isActive());
  f.grab().save(
      QString::fromStdString((quorvel::testing::artifactsDir() / "level-window.png").string()));
}

// Draws a few lines the way the lyrics pane shows them, so the picture shows a real look.
void drawSampleLyrics(ui::PictureBox* pane) {
  QPainter p(&pane->image());
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(ui::lyricsFont(26));
  // The metrics must be taken after the font is set, otherwise the centring below would use the
  // widths of another font.
  const QFontMetrics fm(p.font());
  const QString lines[] = {
      QStringLiteral("Fra Martino campanaro"), QStringLiteral("dormi tu? dormi tu?"),
      QStringLiteral("Suona le campane"), QStringLiteral("din don dan, din don dan")};
  for (int i = 0; i < 4; ++i) {
    // The baselines fall at 50, 116, 182 and 248. Half of the width left over goes before each
    // line to centre it.
    const int y = 50 + i * 66;
    const int x = (pane->width() - fm.horizontalAdvance(lines[i])) / 2;
    p.setPen(i < 2 ? QColor(255, 255, 255) : QColor(200, 200, 200));
    p.drawText(x, y, lines[i]);
    if (i == 0) {  // sung part in red
      // The sung part must be the exact beginning of the line: drawn again from the same x and
      // baseline, its red letters cover the white ones.
      const QString sung = QStringLiteral("Fra Marti");
      p.setPen(QColor(255, 0, 0));
      p.drawText(x, y, sung);
    }
  }
  pane->refresh();
}

TEST_F(WindowTest, ScreenshotOfTheWindow) {
  Controls& c = window->controls();
  drawSampleLyrics(c.Picture3);
  c.LabelSongLength->setText(QStringLiteral("Fra Martino"));
  c.lblTime->setText(QStringLiteral("1:05"));
  c.Title->setText(QStringLiteral("Fra Martino"));
  c.Artist->setText(QStringLiteral("Traditional"));
  c.Yizear->setText(QStringLiteral("120"));
  c.GENERE->setText(QStringLiteral("Fa Maggiore"));
  c.LblMidi->show();
  // The maximum comes before the value, because a slider cuts a value down to its current range.
  // 65 matches the 1:05 shown as the time, in seconds.
  c.Sldposition->setMaximum(65);
  c.Sldposition->setValue(20);
  c.lblS->setText(QStringLiteral("20"));
  c.Picture2->setEnabled(false);  // as after the load: not recording
  // Lets the changed labels lay themselves out and repaint before the picture is taken.
  QCoreApplication::processEvents();

  const QImage shot = window->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), window->size());
  // A point 4 pixels in from the pane's lower left corner, translated to window coordinates, lies
  // clear of the centred lyrics, so it must show the pane's plain background.
  const QPoint inPane = c.Picture3->mapTo(window.get(), QPoint(4, c.Picture3->height() - 4));
  EXPECT_EQ(shot.pixelColor(inPane), QColor(64, 64, 64));
  const auto path = quorvel::testing::artifactsDir() / "main-window-offscreen.png";
  // The saved picture is part of the test here: a failed write fails it.
  EXPECT_TRUE(shot.save(QString::fromStdString(path.string())));
}

}  // namespace
}  // namespace quorvel
