#include "shell/keyboard_habits.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#include "platform/audio/quorvel_audio.h"
#include "platform/ui/button.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {

// A press only where a person's click would land on a working button.
bool pressIfUsable(QAbstractButton* b) {
  if (!b || !b->isVisible() || !b->isEnabled()) return false;
  b->click();
  return true;
}

bool songIsUnderway(const PlayerState& s) {
  if (s.Paused) return true;
  const DWORD ch = s.PlayChannel;
  if (!ch) return false;
  const DWORD active = BASS_ChannelIsActive(ch);
  return active == BASS_ACTIVE_PLAYING || active == BASS_ACTIVE_PAUSED ||
         active == BASS_ACTIVE_STALLED;
}

}  // namespace

KeyboardHabits::KeyboardHabits(AppContext& ctx) : ctx_(ctx) {}

void KeyboardHabits::connectSignals() {
  QWidget* window = ctx_.window;
  if (!window) return;
  auto key = [this, window](const QKeySequence& seq, void (KeyboardHabits::*f)()) {
    auto* s = new QShortcut(seq, window);
    s->setContext(Qt::WindowShortcut);  // the words window has its own Esc
    QObject::connect(s, &QShortcut::activated, this, [this, f] { (this->*f)(); });
  };
  key(QKeySequence::Open, &KeyboardHabits::openSong);
  key(QKeySequence(Qt::Key_Space), &KeyboardHabits::playOrPause);
  key(QKeySequence(Qt::Key_Escape), &KeyboardHabits::stopSong);
  key(QKeySequence::Print, &KeyboardHabits::printLyrics);
  // Entries of "&File" for the two keys a desktop menu names; the window as written has none,
  // so they stay hidden until a language shows them with their keys.
  Controls* c = ctx_.controls;
  if (!c || !c->MnuFile) return;
  QAction* before = c->MnuRecent ? c->MnuRecent->menuAction() : nullptr;
  auto entry = [this, c, before](const char* name, void (KeyboardHabits::*f)()) {
    auto* a = new QAction(c->MnuFile);
    a->setObjectName(QLatin1String(name));
    a->setVisible(false);
    c->MnuFile->insertAction(before, a);
    QObject::connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
  };
  entry("mnuKeyOpen", &KeyboardHabits::openSong);
  entry("mnuKeyPrint", &KeyboardHabits::printLyrics);
}

void KeyboardHabits::openSong() {
  if (Controls* c = ctx_.controls) pressIfUsable(c->CmdCarica);
}

void KeyboardHabits::playOrPause() {
  Controls* c = ctx_.controls;
  const PlayerState& s = ctx_.state;
  // A take is never started, paused or stopped from the keyboard.
  if (!c || s.RecordArmed) return;
  if (songIsUnderway(s)) {
    pressIfUsable(c->CmdPause);
    return;
  }
  if (!pressIfUsable(c->Cmd_play)) pressIfUsable(c->CmdPlw);
}

void KeyboardHabits::stopSong() {
  Controls* c = ctx_.controls;
  const PlayerState& s = ctx_.state;
  if (!c || s.RecordArmed || !songIsUnderway(s)) return;
  if (!pressIfUsable(c->Cmd_Stop)) pressIfUsable(c->CmdStw);
}

void KeyboardHabits::printLyrics() {
  if (Controls* c = ctx_.controls) pressIfUsable(c->CmdPrint);
}

}  // namespace quorvel
