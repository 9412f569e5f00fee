#include "midi/karaoke_load.h"

#include <string>

#include "common/input_file.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel {

LyricMarks readLyricMarks(const QString& songPath) {
  LyricMarks out;
  // Only a regular file goes to the MIDI layer: its open of a FIFO would wait for a writer.
  if (!inputFileProblem(songPath, kMaxTextFileBytes).isEmpty()) return out;
  const std::wstring wide = wideFileName(songPath);
  // A decoding stream: the marks are read, never played, so no audio device is needed.
  const HSTREAM stream =
      BASS_MIDI_StreamCreateFile(0, wide.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE, 0);
  if (!stream) return out;
  out.Opened = true;
  auto collect = [&](DWORD type, std::vector<LyricMark>& list) {
    for (DWORD i = 0;; ++i) {
      BASS_MIDI_MARK byBytes{}, byTicks{};
      if (!BASS_MIDI_StreamGetMark(stream, type, i, &byBytes)) break;
      if (!BASS_MIDI_StreamGetMark(stream, type | BASS_MIDI_MARK_TICK, i, &byTicks)) {
        out.Opened = false;  // a library failure during the scan: no timeline
        break;
      }
      LyricMark m;
      m.Track = byBytes.track;
      m.PosBytes = byBytes.pos;
      m.Tick = byTicks.pos;
      if (byBytes.text) m.Text = QByteArray(byBytes.text);
      list.push_back(std::move(m));
    }
  };
  collect(BASS_MIDI_MARK_LYRIC, out.Lyrics);
  collect(BASS_MIDI_MARK_TEXT, out.Texts);
  BASS_StreamFree(stream);
  return out;
}

KaraokeLoad GetKaraoke(const QString& songPath, const SongFacts& previous,
                       const LyricEncoding& lyrics) {
  KaraokeLoad load;
  // The facts come first, because the timeline needs their MsPerTick.
  load.Facts = readSongFactsFile(songPath, previous, nullptr, &load.ReadError);
  load.Words = PrepareWordsForDisplay(readLyricMarks(songPath), load.Facts.MsPerTick, lyrics);
  return load;
}

}  // namespace quorvel
