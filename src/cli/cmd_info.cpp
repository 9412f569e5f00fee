// quorvel-cli info FILE: the song facts the player reads at load, as JSON.
#include <QJsonArray>

#include "cli/cmd_song.h"
#include "midi/midi_info_json.h"
#include "tags/tag_json.h"

namespace quorvel::cli {

namespace {

// The graphics of an MP3+G song and the audio they go with, as the person names them.
int cdgJson(CliIo& io, const song::CdgSong& pair, QJsonObject& out) {
  QString why;
  const std::optional<cdg::Decoder> decoder = song::readCdg(pair.cdg, &why);
  // Tested before the first insert, so a failed read leaves `out` as it was and the caller gets
  // the exit code.
  if (!decoder) return failure(io, "info", QStringLiteral("%1: %2").arg(pair.cdgName, why));
  out.insert("file", pair.cdgName);
  out.insert("audio", pair.audioName);
  if (!pair.archive.isEmpty()) out.insert("archive", pair.archive);
  out.insert("packets", qint64(decoder->packetCount()));
  out.insert("seconds", decoder->durationSeconds());
  return 0;
}

}  // namespace

int cmdInfo(const QStringList& args, CliIo& io) {
  SongLoad song;
  if (const int code = loadSongArgument(io, "info", args, song)) return code;
  // MIDI and package songs each print their own document and return here; what gets past both
  // branches is treated as audio.
  if (song.kind == SongKind::Midi) {
    QJsonObject doc = midiInfoJson(song.facts, song.lengthSeconds);
    addEncoding(doc, song);
    printJson(io, doc);
    return 0;
  }
  if (song.kind == SongKind::Package) {
    QJsonObject doc;
    doc.insert("kind", "Package");
    doc.insert("tracks", QJsonArray::fromStringList(song.tracks));
    doc.insert("facts", QJsonArray::fromStringList(song.packageFacts));
    doc.insert("lengthSeconds", song.lengthSeconds);
    addEncoding(doc, song);
    printJson(io, doc);
    return 0;
  }
  // Without an encoding choice the tags are read with a default LyricEncoding.
  QJsonObject doc =
      tags::audioTagJson(song.audioPath, song.encodingChoice.value_or(LyricEncoding()));
  addEncoding(doc, song);
  doc.insert("kind", "Audio");
  doc.insert("lengthSeconds", song.lengthSeconds);
  // Both tests are needed: the graphics object may be absent, or present without a song, and
  // cdgJson gets the song dereferenced.
  if (song.cdg && song.cdg->song()) {
    QJsonObject cdg;
    // Printing waits until the graphics are read, so a failure here leaves no partial JSON on the
    // output.
    if (const int code = cdgJson(io, *song.cdg->song(), cdg)) return code;
    doc.insert("cdg", cdg);
  }
  printJson(io, doc);
  return 0;
}

}  // namespace quorvel::cli
