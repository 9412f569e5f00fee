// quorvel-cli score SONG --voice TAKE.wav: how well a recorded voice sang the song's melody.
#include <QFileInfo>
#include <cmath>

#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "cli/key_tempo.h"
#include "midi/midi_adjust.h"
#include "score/score_json.h"
#include "score/song_reference.h"
#include "score/voice_file.h"
#include "song/package_song.h"

namespace quorvel::cli {
namespace {

constexpr const char* kCmd = "score";

// The optional strings stay unset when their option is not given, so later steps can tell an
// absent option from one with a value.
struct ScoreArgs {
  QString song, voice;
  std::optional<QString> latency, key, tempo, password;
  bool lenient = false;
  score::ScoreOptions options;
};

// False after printing the usage error.
bool parseArgs(const QStringList& given, ScoreArgs& a, CliIo& io, int& code) {
  // --lenient takes no value, while the table given to splitArguments pairs each option with a
  // target for its value. It is therefore taken out first, wherever it stands, and the rest is
  // split afterwards.
  QStringList args;
  for (const QString& s : given) {
    if (s == QLatin1String("--lenient"))
      a.options.lenient = true;
    else
      args << s;
  }
  code = splitArguments(io, kCmd, args,
                        {{QStringLiteral("--voice"), &a.voice},
                         {QStringLiteral("--latency"), &a.latency},
                         {QStringLiteral("--key"), &a.key},
                         {QStringLiteral("--tempo"), &a.tempo},
                         {QStringLiteral("--password"), &a.password}},
                        "SONG", a.song);
  if (code) return false;
  // An option that was left out and one given an empty value both end here.
  if (a.voice.isEmpty()) {
    code = usageError(io, kCmd, QStringLiteral("no voice recording given (--voice TAKE.wav)"));
    return false;
  }
  if (a.latency) {
    // Both bounds are accepted. A value of 250 passes and becomes 0.25 seconds below; without the
    // option the default of ScoreOptions stays.
    const std::optional<double> ms = parseNumber(*a.latency, 0, 2000);
    if (!ms) {
      code = usageError(io, kCmd,
                        QStringLiteral("--latency is a number of milliseconds from 0 to 2000, "
                                       "not '%1'")
                            .arg(*a.latency));
      return false;
    }
    a.options.latencySeconds = *ms / 1000;
  }
  return true;
}

// The song's melody and lines as heard at the sliders' key and tempo; 0, or the exit code
// after saying why.
int reference(CliIo& io, const ScoreArgs& a, SongKind kind, const SliderValues& sliders,
              score::SongReference& ref, QString& voiceTrack) {
  if (kind == SongKind::Package) {
    // The extracted files last only as long as this object, so the pitch and the lyrics are both
    // read before the branch returns.
    PackageExtraction extraction;
    if (const int code = extraction.extract(io, kCmd, a.song, a.password)) return code;
    const package::PackageTracks& tracks = extraction.tracks();
    voiceTrack = score::voiceTrackOf(tracks.names);
    // Returning 0 here leaves ref as the caller passed it. It is the caller's scorable() check,
    // not the exit code, that finds the melody missing.
    if (voiceTrack.isEmpty()) return 0;
    // names and paths run in parallel: the index of a name is the index of its file.
    const QString path = tracks.paths[tracks.names.indexOf(voiceTrack)];
    // A track can be listed by name without a file on disk. Checking first gives a message that
    // mentions the password instead of a plain audio error.
    if (!QFileInfo::exists(path))
      return failure(io, kCmd,
                     QStringLiteral("%1: its voice track %2 could not be read (a protected "
                                    "member needs --password)")
                         .arg(a.song, voiceTrack));
    int error = 0;
    const std::vector<score::PitchEstimate> pitch = score::pitchOfVoice(path, &error);
    if (error) return failure(io, kCmd, audioOpenFailure(path));
    // The last argument is the factor on time, not on speed: 25 percent faster gives 100 / 125 =
    // 0.8, and 20 percent slower gives 100 / 80 = 1.25. slidersForOptions keeps a package's tempo
    // within -30 to 30, so the divisor stays between 70 and 130.
    ref = score::voiceTrackReference(pitch, score::PitchTrackerOptions().hopSeconds,
                                     song::packagePlayLyrics(tracks), int(std::floor(sliders.key)),
                                     100 / (100 + std::floor(sliders.tempo)));
    return 0;
  }
  QStringList songArgs{a.song};
  SongLoad song;
  // An audio song is loaded too, although it has no melody, so a song that cannot be opened is
  // reported as such before the missing melody is.
  if (const int code = loadSongArgument(io, kCmd, songArgs, song)) return code;
  if (kind != SongKind::Midi) return 0;  // an audio song has no melody of its own
  // These conversions expect slider positions, not the option values: --key 3 arrives here as -3,
  // and --tempo 10 as 8.
  const std::optional<score::SongReference> midi = score::midiReference(
      song.facts.FileImage, song.facts.MsPerTick, song.timeline,
      midi::semitonesForKeySlider(sliders.key), midi::tempoFactorForSlider(sliders.tempo));
  if (!midi) return failure(io, kCmd, QStringLiteral("%1: not a MIDI file").arg(a.song));
  ref = *midi;
  return 0;
}

}  // namespace

int cmdScore(const QStringList& args, CliIo& io) {
  ScoreArgs a;
  int code = 0;
  if (!parseArgs(args, a, io, code)) return code;
  // The kind has to be known before the options are read, because the ranges depend on it: --key 9
  // is accepted for a MIDI song and refused for the other kinds.
  const SongKind kind = songKind(a.song);
  const SliderValues sliders = slidersForOptions(kind, a.key, a.tempo);
  if (!sliders.error.isEmpty()) return usageError(io, kCmd, sliders.error);
  // Both paths are checked before the audio layer is opened or anything is decoded.
  if (const QString why = unreadableReason(a.song); !why.isEmpty()) return failure(io, kCmd, why);
  if (const QString why = unreadableReason(a.voice); !why.isEmpty()) return failure(io, kCmd, why);
  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, "cannot open the audio layer: " + bassError());

  // The voice first: a take that cannot be read is the first thing to hear about.
  const score::VoiceFile voice = score::readVoice(a.voice);
  if (!voice.ok()) return failure(io, kCmd, audioOpenFailure(a.voice));
  if (voice.mono.empty())
    return failure(io, kCmd, QStringLiteral("%1: the recording holds no audio").arg(a.voice));

  score::SongReference ref;
  QString voiceTrack;
  // A result of 0 means only that nothing failed; ref may still hold nothing to score, which the
  // next check settles.
  if (const int c = reference(io, a, kind, sliders, ref, voiceTrack)) return c;
  if (!ref.scorable()) {
    // The JSON goes to standard output even though the command then fails with exit code 1, so
    // whoever reads the output still gets a document.
    printJson(io, score::noMelodyJson(ref.channel));
    return failure(io, kCmd, QStringLiteral("%1: %2").arg(a.song, score::kNoMelody));
  }
  score::PitchTrackerOptions tracking;
  // The tracker sees bare samples, so it must be told their rate; a wrong one would scale every
  // frequency it finds.
  tracking.sampleRate = score::kVoiceRate;
  const std::vector<score::PitchEstimate> pitch =
      score::trackPitch(voice.mono.data(), voice.mono.size(), tracking);
  const score::ScoreResult result = score::scoreVoice(ref.notes, pitch, ref.lines, a.options);
  // voiceTrack is filled in only for packages and is empty for a MIDI song.
  printJson(io, score::scoreJson(result, ref.channel, voiceTrack));
  return 0;
}

}  // namespace quorvel::cli
