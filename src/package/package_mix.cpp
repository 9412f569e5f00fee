/*
 * Builds the BASS chain of a package, file stream to tempo stream to mixer, and records each tempo
 * stream in the table.
 */
#include "package/package_mix.h"

#include <string>

#include "common/input_file.h"

namespace quorvel::package {

HSTREAM mixPackageTracks(const PackageTracks& tracks, TrackTable& table, bool decode) {
  table = TrackTable{};
  const HSTREAM mixer = BASS_Mixer_StreamCreate(
      44100, 2, BASS_MIXER_END | BASS_MIXER_NONSTOP | (decode ? BASS_STREAM_DECODE : 0));
  if (!mixer) return 0;
  const int count = std::min<int>(int(tracks.names.size()), kMaxTracks);
  for (int i = 0; i < count; ++i) {
    table.MemberNames[size_t(i)] = tracks.names[i];
    const std::wstring wide = wideFileName(tracks.paths[i]);
    const HSTREAM file = BASS_StreamCreateFile(
        FALSE, wide.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
    const HSTREAM tempo =
        file ? BASS_FX_TempoCreate(file, BASS_STREAM_DECODE | BASS_FX_FREESOURCE) : 0;
    // BASS_FX_FREESOURCE makes the tempo stream free the file stream with it; without a tempo
    // stream it must be freed here.
    if (file && !tempo) BASS_StreamFree(file);
    table.TrackStreams[size_t(i)] = tempo;
    if (tempo) BASS_Mixer_StreamAddChannel(mixer, tempo, 0);
    // Counts undecodable tracks too, so streams stay level with names: if the second of three
    // fails, the count is 3 and slot 1 holds 0.
    table.TrackCount = int16_t(i + 1);
  }
  return mixer;
}

}  // namespace quorvel::package
