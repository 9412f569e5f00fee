#include "shell/queue_song_target.h"

#include "shell/control_view.h"
#include "shell/song_loading.h"
#include "shell/song_openers.h"
#include "song/phase_record.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/playback/song_monitor.h"

namespace quorvel {

QueueSongTarget::QueueSongTarget(AppContext& ctx, SongLoading& loading, SongOpeners& openers,
                                 SongMonitor& monitor)
    : ctx_(ctx), loading_(loading), openers_(openers), monitor_(monitor) {
  monitor_.setEndListener([this] { songEnded(); });
}

QueueSongTarget::~QueueSongTarget() {
  monitor_.setEndListener(nullptr);
}

bool QueueSongTarget::mayLoad() const {
  return openers_.loadButtonUsable();
}

QString QueueSongTarget::load(const QString& path) {
  if (!mayLoad()) return QStringLiteral("LOAD FILE cannot be pressed now.");
  // Said in the queue rather than in a box: a song gone from its folder must not halt the
  // evening. The first line of the dialog's words is the name, which the queue shows.
  const QString problem = chosenFileProblem(path);
  if (!problem.isEmpty())
    return problem.section(QLatin1Char('\n'), 1).replace(QLatin1Char('\n'), QLatin1Char(' '));
  openers_.openSong(path);
  return loading_.loadedSong().isEmpty() ? QStringLiteral("Can't play the file.") : QString();
}

QString QueueSongTarget::waitingSong() const {
  const PlayerState& s = ctx_.state;
  if (!ctx_.phase || s.RecordArmed) return {};
  const QString song = loading_.loadedSong();
  if (song.isEmpty()) return {};
  // Playable as a person could press its play button: the control table says, not the widget.
  const song::Control play =
      songKind(s.SongPath) == SongKind::Midi ? song::Control::Cmd_play : song::Control::CmdPlw;
  return song::lookOf(play, controlInputs(ctx_, *ctx_.phase)).enabled ? song : QString();
}

void QueueSongTarget::play() {
  if (waitingSong().isEmpty()) return;
  ctx_.subsystems.transportFor(songKind(ctx_.state.SongPath) == SongKind::Midi).playSong();
}

}  // namespace quorvel
