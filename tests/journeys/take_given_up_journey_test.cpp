// A take given up, by a singer on a real X server with the mouse at screen positions: a
// karaoke take cancelled at its question, after which an MP3 backing still plays; and Stop
// pressed during a count-in, which gives the take up and leaves the window as before arming.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace quorvel::testing {
namespace {

QAbstractButton* buttonOf(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text().remove('&') == text) return b;
  return nullptr;
}

// What the main window shows of each named control: shown, usable, its text or value.
QStringList looks(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // The level window that arming opened is a window of its own.
    if (w->window() != window || w->objectName().isEmpty() ||
        w->objectName().startsWith(QLatin1String("qt_")))
      continue;
    QString s = w->objectName() + (w->isVisible() ? " shown" : " hidden") +
                (w->isEnabled() ? " on" : " off");
    if (auto* l = qobject_cast<QLabel*>(w)) s += " \"" + l->text() + '"';
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      s += " \"" + b->text() + '"' + (b->isChecked() ? " ticked" : "");
    if (auto* sl = qobject_cast<QAbstractSlider*>(w)) s += " at " + QString::number(sl->value());
    out << s;
  }
  out.sort();
  return out;
}

// The lines of `after` that differ from `before`.
QStringList changed(const QStringList& before, const QStringList& after) {
  QStringList out;
  for (const QString& a : after)
    if (!before.contains(a)) out << a;
  return out;
}

class TakeGivenUp : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  static void shot(const char* name) {
    Person::screenshot(QStringLiteral("take-given-up-") + QLatin1String(name));
  }

  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      person->type(file);
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    Person::wait(200);
    return seen;
  }

  // Until `done` is set or `ms` pass, every message box that comes is noted and answered OK.
  struct Boxes {
    QStringList texts;
    bool done = false;
  };
  std::shared_ptr<Boxes> okToEveryBox(int ms) {
    auto boxes = std::make_shared<Boxes>();
    watch(boxes, ms);
    watchers_.push_back(boxes);
    return boxes;
  }
  void TearDown() override {
    // A box of the next test is not this one's to answer.
    for (const auto& w : watchers_) w->done = true;
    PersonFixture::TearDown();
  }
  static void watch(std::shared_ptr<Boxes> boxes, int ms) {
    QElapsedTimer clock;
    clock.start();
    Person::whenModalOpens(
        [boxes](QWidget* w) { return !boxes->done && qobject_cast<QMessageBox*>(w) != nullptr; },
        [boxes, ms, clock](QWidget* w) {
          auto* box = static_cast<QMessageBox*>(w);
          boxes->texts << box->text();
          const int left = ms - int(clock.elapsed());
          if (left > 0) watch(boxes, left);
          QAbstractButton* ok = buttonOf(box, "OK");
          Person(box).click(ok ? ok : buttonOf(box, "Cancel"));
        },
        ms, nullptr);
  }

  // Arms the loaded song and presses its play button; `during` runs inside the count-in.
  void armAndPlay(QWidget* play, const std::function<void()>& during = {}) {
    person->click(c().CmdRec);
    ASSERT_TRUE(state().RecordArmed) << "the Recorder button did not take the click";
    app->window().activateWindow();
    Person::wait(300);
    if (during) QTimer::singleShot(1500, during);
    person->click(play);  // the count-in runs inside the click
  }

  std::vector<std::shared_ptr<Boxes>> watchers_;

  QStringList tkkk() {
    return QDir(app->context().folder.folder("TKKK")).entryList(QDir::Files | QDir::NoDotAndDotDot);
  }
};

TEST_F(TakeGivenUp, AKaraokeTakeCancelledAndThenAnMp3BackingPlays) {
  const QString karaoke = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(20.0));
  const QString backing = writeSyltMp3(QStringLiteral("backing.mp3"), 6.0);
  ASSERT_TRUE(loadThroughTheDialog(karaoke)) << "LOAD FILE opened no dialog";
  ASSERT_NO_FATAL_FAILURE(armAndPlay(c().Cmd_play));
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";
  Person::wait(1500);
  shot("01-recording");

  QString question;
  std::shared_ptr<Boxes> after;
  whenOpen<QMessageBox>([](QMessageBox* b) { return b->text().startsWith("Crea KPX"); },
                        [&](QMessageBox* box) {
                          question = box->text();
                          shot("02-question");
                          after = okToEveryBox(5000);
                          Person(box).click(buttonOf(box, "Cancel"));
                        });
  person->click(c().Cmd_Stop);
  ASSERT_TRUE(Person::waitFor([&] { return after && !after->texts.isEmpty(); }, 15000));
  EXPECT_EQ(question, "Crea KPX(SI)  Crea Wave(NO) ");
  after->done = true;
  EXPECT_EQ(after->texts.join(" | ").toStdString(), "Registrazione Annullata");
  shot("03-cancelled");
  EXPECT_TRUE(c().Cmd_play->isEnabled()) << "the karaoke song can be played again";
  EXPECT_TRUE(c().CmdRec->isEnabled()) << "and armed again";

  // The MP3 backing, loaded and played: it plays.
  Person::wait(500);
  ASSERT_TRUE(loadThroughTheDialog(backing)) << "LOAD FILE opened no dialog";
  const std::shared_ptr<Boxes> asked = okToEveryBox(12000);
  ASSERT_TRUE(c().CmdPlw->isEnabled());
  person->click(c().CmdPlw);
  Person::wait(300);
  shot("04-mp3-playing");
  EXPECT_EQ(asked->texts.join(" | ").toStdString(), "") << "a box instead of the song";
  const HSTREAM ch = state().PlayChannel;
  ASSERT_NE(ch, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(ch), DWORD(BASS_ACTIVE_PLAYING));
  EXPECT_TRUE(Person::waitFor(
      [&] { return BASS_ChannelGetPosition(ch, BASS_POS_BYTE) > QWORD(44100 * 4); }, 5000))
      << "the backing does not move on";
  EXPECT_TRUE(c().CmdStw->isEnabled());

  // Its Stop is a plain stop: no take is asked about.
  person->click(c().CmdStw);
  Person::wait(300);
  EXPECT_EQ(asked->texts.join(" | ").toStdString(), "");
  EXPECT_TRUE(c().CmdPlw->isEnabled());
  EXPECT_TRUE(c().CmdCarica->isEnabled());

  // Loaded again, armed and stopped before play: no take to ask about, the arming is given up.
  ASSERT_TRUE(loadThroughTheDialog(backing));
  ASSERT_TRUE(c().CmdStw->isEnabled());
  person->click(c().CmdRec);
  ASSERT_TRUE(state().RecordArmed);
  person->click(c().CmdStw);
  Person::wait(300);
  EXPECT_EQ(asked->texts.join(" | ").toStdString(), "Registrazione Annullata");
  EXPECT_FALSE(state().RecordArmed);
  EXPECT_TRUE(c().CmdPlw->isEnabled());
  EXPECT_TRUE(c().CmdRec->isEnabled());
}

TEST_F(TakeGivenUp, StopDuringTheCountInLeavesTheWindowAsBeforeArming) {
  const QString karaoke = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(20.0));
  ASSERT_TRUE(loadThroughTheDialog(karaoke)) << "LOAD FILE opened no dialog";
  shot("10-loaded");
  const QStringList before = looks(&app->window());

  bool stopUsable = false;
  const std::shared_ptr<Boxes> asked = okToEveryBox(12000);
  ASSERT_NO_FATAL_FAILURE(armAndPlay(c().Cmd_play, [&] {
    shot("11-count-in");
    stopUsable = c().Cmd_Stop->isEnabled();
    person->click(c().Cmd_Stop);
  }));
  ASSERT_TRUE(Person::waitFor([&] { return !asked->texts.isEmpty(); }, 5000))
      << "no word of the cancel";
  Person::wait(300);
  shot("12-given-up");
  EXPECT_TRUE(stopUsable) << "Stop is greyed in the count-in";
  EXPECT_EQ(asked->texts.join(" | ").toStdString(), "Registrazione Annullata");
  EXPECT_FALSE(state().RecordArmed);
  EXPECT_FALSE(state().MidiMode);
  EXPECT_EQ(tkkk().join(", ").toStdString(), "") << "nothing was recorded";
  // As before arming, and LOAD FILE usable, as after any stop.
  EXPECT_EQ(changed(before, looks(&app->window())).join(", ").toStdString(),
            "CmdCarica shown on \"LOAD FILE\"")
      << "was: " << changed(looks(&app->window()), before).join(", ").toStdString();

  // The song plays, unarmed, at the next click.
  person->click(c().Cmd_play);
  EXPECT_TRUE(state().MidiMode);
  EXPECT_FALSE(state().RecordArmed);
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), DWORD(BASS_ACTIVE_PLAYING));
  person->click(c().Cmd_Stop);
  EXPECT_FALSE(state().MidiMode);
}

}  // namespace
}  // namespace quorvel::testing
