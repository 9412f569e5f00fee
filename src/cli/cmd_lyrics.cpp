// quorvel-cli lyrics FILE: the lyric timeline the player builds at load, as JSON.
#include "cli/cmd_song.h"
#include "lyrics/lyrics_json.h"

namespace quorvel::cli {

int cmdLyrics(const QStringList& args, CliIo& io) {
  SongLoad song;
  if (const int code = loadSongArgument(io, "lyrics", args, song)) return code;
  QJsonObject doc = lyricsJson(song.timeline);
  addEncoding(doc, song);
  printJson(io, doc);
  return 0;
}

}  // namespace quorvel::cli
