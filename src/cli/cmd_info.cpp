// quorvel-cli info FILE: the song facts the player reads at load, as JSON.
#include <QJsonArray>

#include "cli/cmd_song.h"
#include "midi/midi_info_json.h"
#include "tags/tag_json.h"

namespace quorvel::cli {

int cmdInfo(const QStringList& args, CliIo& io) {
  SongLoad song;
  if (const int code = loadSongArgument(io, "info", args, song)) return code;
  if (song.kind == SongKind::Midi) {
    printJson(io, midiInfoJson(song.facts, song.lengthSeconds));
    return 0;
  }
  if (song.kind == SongKind::Package) {
    QJsonObject doc;
    doc.insert("kind", "Package");
    doc.insert("tracks", QJsonArray::fromStringList(song.tracks));
    doc.insert("facts", QJsonArray::fromStringList(song.packageFacts));
    doc.insert("lengthSeconds", song.lengthSeconds);
    printJson(io, doc);
    return 0;
  }
  QJsonObject doc = tags::audioTagJson(args.front());
  doc.insert("kind", "Audio");
  doc.insert("lengthSeconds", song.lengthSeconds);
  printJson(io, doc);
  return 0;
}

}  // namespace quorvel::cli
