/*
 * Chooses the lyrics of an audio song and keeps the clock they follow. Load_File_Tags takes the
 * facts and the timeline from chooseAudioLyrics into the shared player state, and rereadLyrics
 * later replaces just the timeline. While tmrSYLTmp3 runs, each tick writes AudioClock in seconds,
 * for packages as well as single songs.
 */
#include "window/playback/audio_lyrics.h"

#include <QLineEdit>
#include <QTimer>

#include "package/package_clock.h"
#include "platform/ui/dialogs.h"
#include "song/audio_lyric_choice.h"
#include "tags/sylt_lyrics.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

AudioLyrics::AudioLyrics(AppContext& ctx) : ctx_(ctx) {}

void AudioLyrics::connectSignals(QObject* guard) {
  if (Controls* c = ctx_.controls; c && c->tmrSYLTmp3)
    QObject::connect(c->tmrSYLTmp3, &QTimer::timeout, guard, [this] { tmrSYLTmp3_Timer(); });
}

// Either timer may be missing; the other is still switched.
void AudioLyrics::startLyricTimers(bool on) {
  Controls* c = ctx_.controls;
  if (!c) return;
  for (QTimer* t : {c->Timer1, c->tmrSYLTmp3}) {
    if (!t) continue;
    if (on)
      t->start();
    else
      t->stop();
  }
}

void AudioLyrics::Load_File_Tags() {
  PlayerState& s = ctx_.state;
  song::AudioLyricChoice choice =
      song::chooseAudioLyrics(s.SongPath, ctx_.subsystems.settings().lyricEncoding());
  info_ = choice.facts;
  if (Controls* c = ctx_.controls) {
    if (c->Title) c->Title->setText(info_.SongTitle);
    if (c->Artist) c->Artist->setText(info_.SongArtist);
    if (c->Yizear) c->Yizear->clear();
    if (c->GENERE) c->GENERE->clear();
  }
  switch (choice.source) {
    case sylt::AudioLyricSource::Lyrics3:
      // The timers start even when no timeline came with the choice; s.Lyrics then stays as it
      // was.
      if (choice.lyrics3Taken) {
        if (choice.timeline) s.Lyrics = std::move(*choice.timeline);
        startLyricTimers(true);
      }
      break;
    case sylt::AudioLyricSource::None:
      break;
    case sylt::AudioLyricSource::Sylt:
      // Stopped first, because a tick of tmrSYLTmp3 would overwrite the clock set to 0 below, even
      // while the message box is open. This method does not start them again.
      startLyricTimers(false);
      s.HasSylt = choice.hasSylt;
      if (s.HasSylt) {
        s.AudioClock = 0.0;
        if (!choice.notice.isEmpty())
          ctx_.dialogs.msgBox(choice.notice, ui::MsgButtons::Ok, ui::MsgIcon::Information);
        if (choice.timeline) s.Lyrics = std::move(*choice.timeline);
      }
      break;
  }
}

void AudioLyrics::SyltContr() {
  // A check that gives no result counts as no SYLT frame.
  ctx_.state.HasSylt = sylt::SyltContr(ctx_.state.SongPath).value_or(false);
}

// Resets the clock and stops the timers before reading. If the frame yields no timeline, the
// lyrics already held stay, though the clock is at 0.
void AudioLyrics::Mp3Sylt() {
  PlayerState& s = ctx_.state;
  s.AudioClock = 0.0;
  startLyricTimers(false);
  QString info;
  std::optional<LyricTimeline> timeline =
      sylt::Mp3Sylt(s.SongPath, &info, {}, ctx_.subsystems.settings().lyricEncoding());
  if (!info.isEmpty()) ctx_.dialogs.msgBox(info, ui::MsgButtons::Ok, ui::MsgIcon::Information);
  if (timeline) s.Lyrics = std::move(*timeline);
}

// Only the timeline is taken from the new choice: facts, HasSylt, clock and timers stay, and a
// notice is not shown.
void AudioLyrics::rereadLyrics() {
  PlayerState& s = ctx_.state;
  song::AudioLyricChoice choice =
      song::chooseAudioLyrics(s.SongPath, ctx_.subsystems.settings().lyricEncoding());
  if (choice.timeline) s.Lyrics = std::move(*choice.timeline);
}

void AudioLyrics::tmrSYLTmp3_Timer() {
  PlayerState& s = ctx_.state;
  // A package's clock is its first track as heard inside the mixer.
  if (songKind(s.SongPath) == SongKind::Package) {
    // PlayChannel is the mixer for a package, so its position is not used here.
    s.AudioClock = package::heardSeconds(s.Tracks);
    return;
  }
  const DWORD ch = s.PlayChannel;
  // The whole 64-bit position: cut to 32 bits it would wrap after about 100 minutes.
  const QWORD pos = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
  s.AudioClock = BASS_ChannelBytes2Seconds(ch, pos);
}

}  // namespace quorvel
