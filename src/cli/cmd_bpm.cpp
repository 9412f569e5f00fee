// quorvel-cli bpm FILE: the tempo the player detects over the first 30 seconds.
#include <cmath>
#include <string>

#include "cli/cmd_song.h"
#include "common/input_file.h"
#include "song/song_streams.h"

namespace quorvel::cli {
namespace {

constexpr DWORD kMusicPrescan = 0x20000;
constexpr DWORD kBpmBackground = 1;  // keeps window messages flowing in the player
constexpr DWORD kBpmMult2 = 2;       // a tempo found too low is doubled

void noProgress(DWORD, float, void*) {}

}  // namespace

int cmdBpm(const QStringList& args, CliIo& io) {
  constexpr const char* kCmd = "bpm";
  if (args.size() != 1) return usageError(io, kCmd, QStringLiteral("expects one FILE"));
  const QString& path = args.front();
  if (songKind(path) == SongKind::Package) return failure(io, kCmd, kPackagesNotSupported);
  if (const QString why = unreadableReason(path); !why.isEmpty()) return failure(io, kCmd, why);
  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, "cannot open the audio layer: " + bassError());

  const std::wstring wide = wideFileName(path);
  DWORD chan = song::openAudioFile(path);
  if (!chan)
    chan = BASS_MusicLoad(FALSE, wide.c_str(), 0, 0,
                          BASS_STREAM_DECODE | kMusicPrescan | BASS_UNICODE, 0);
  if (!chan) return failure(io, kCmd, audioOpenFailure(path));
  const float bpm = BASS_FX_BPM_DecodeGet(
      chan, 0.0, 30.0, 0, kBpmBackground | kBpmMult2 | BASS_FX_FREESOURCE, &noProgress, nullptr);
  const QString why = withBassReason(QStringLiteral("%1: no tempo found").arg(path));
  BASS_StreamFree(chan);  // normally freed by the detection already
  if (!(bpm > 0)) return failure(io, kCmd, why);
  // The player shows the whole part, times the rate ratio (1 without a tempo change).
  io.out << static_cast<long long>(std::trunc(bpm)) << '\n';
  return 0;
}

}  // namespace quorvel::cli
