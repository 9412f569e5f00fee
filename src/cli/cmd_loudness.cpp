// quorvel-cli loudness SONG...: each song's loudness as the player measures it for
// "Normalise loudness", and the gain it would play the song at.
#include <QDir>
#include <QJsonArray>
#include <cmath>

#include "appdata/app_folder.h"
#include "appdata/sound_font_path.h"
#include "cli/cmd_song.h"
#include "common/input_file.h"
#include "loudness/loudness_gain.h"
#include "loudness/song_loudness.h"

namespace quorvel::cli {
namespace {

// Measures the loudness of each song given and prints one JSON document with a row per song, plus
// the target and ceiling shared by all of them. cmdLoudness parses the arguments, opens the audio
// layer, settles on one SoundFont and calls songRow for each song in order. A song that cannot be
// measured gets a row with an error instead of figures, and the rest are still measured.
constexpr const char* kCmd = "loudness";

struct LoudnessArgs {
  QStringList songs;
  QString soundFont, appDir;
};

// 0, or the exit code of the usage error printed.
int parseArgs(const QStringList& args, LoudnessArgs& r, CliIo& io) {
  bool options = true;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // The first "--" ends the options, so later arguments are songs even with a leading dash; a
    // second "--" would itself be a song.
    if (options && a == QLatin1String("--")) {
      options = false;
      continue;
    }
    if (!options || !a.startsWith(u'-') || a == QLatin1String("-")) {
      r.songs << a;
      continue;
    }
    QString* target = nullptr;
    QString name = a, value;
    if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
      name = a.left(eq);
      value = a.mid(eq + 1);
    }
    if (name == QLatin1String("--soundfont")) target = &r.soundFont;
    if (name == QLatin1String("--app-dir")) target = &r.appDir;
    if (!target) return usageError(io, kCmd, QStringLiteral("unknown option %1").arg(name));
    // An equal name means the argument had no '=', so the value is the next argument. With
    // --soundfont= the name differs, and the empty value leads to the default SoundFont.
    if (name == a) {
      if (i + 1 >= args.size())
        return usageError(io, kCmd, QStringLiteral("%1 needs a value").arg(a));
      value = args[++i];
    }
    *target = value;
  }
  if (r.songs.isEmpty()) return usageError(io, kCmd, QStringLiteral("no song given"));
  return 0;
}

QString soundFontFor(const LoudnessArgs& r) {
  if (!r.soundFont.isEmpty()) return r.soundFont;
  QStringList folderArgs;
  if (!r.appDir.isEmpty()) folderArgs << QStringLiteral("--app-dir") << r.appDir;
  return defaultSoundFontPath(resolveAppFolder(folderArgs));
}

QJsonValue number(const std::optional<double>& v) {
  // JSON has no infinity or NaN, so such a figure is written as null, like a missing one.
  return v && std::isfinite(*v) ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

const char* kindName(SongKind k) {
  return k == SongKind::Midi ? "Midi" : k == SongKind::Package ? "Package" : "Audio";
}

// The song's row; `error` says why it has no figures.
QJsonObject songRow(const QString& song, const QString& soundFont, QString* error) {
  QJsonObject row;
  row.insert("file", song);
  const SongKind kind = songKind(song);
  row.insert("kind", kindName(kind));
  *error = unreadableReason(song);
  // The SoundFont is checked for MIDI songs only, so a bad one does not fail the audio files or
  // packages in the same run.
  if (error->isEmpty() && kind == SongKind::Midi) *error = inputFileProblem(soundFont);
  loudness::SongMeasurement m;
  if (error->isEmpty()) {
    m = loudness::measureSong(song, soundFont);
    if (!m.measured) *error = m.error;
  }
  // Catches both a song refused by the checks above, for which m was never filled, and one whose
  // measurement failed.
  if (!m.measured) {
    row.insert("error", *error);
    return row;
  }
  row.insert("integratedLufs", number(m.measured->integratedLufs));
  row.insert("truePeakDb", number(m.measured->truePeakDb));
  row.insert("gainDb", loudness::normalisingGainDb(*m.measured, loudness::heardOffsetDb(kind)));
  return row;
}

}  // namespace

int cmdLoudness(const QStringList& args, CliIo& io) {
  LoudnessArgs r;
  if (const int code = parseArgs(args, r, io)) return code;
  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, "cannot open the audio layer: " + bassError());
  // Resolved once, so each MIDI song in the run is measured with the same SoundFont.
  const QString soundFont = soundFontFor(r);
  QJsonArray rows;
  int code = 0;
  for (const QString& song : r.songs) {
    QString error;
    rows.append(songRow(song, soundFont, &error));
    // The loop goes on after a failure, and later successes do not reset the code. The row with
    // the error has been added already.
    if (!error.isEmpty()) code = failure(io, kCmd, QStringLiteral("%1: %2").arg(song, error));
  }
  QJsonObject doc;
  doc.insert("targetLufs", loudness::kTargetLufs);
  doc.insert("ceilingDbtp", loudness::kCeilingDbtp);
  doc.insert("songs", rows);
  printJson(io, doc);
  return code;
}

}  // namespace quorvel::cli
