/*
 * Turns a package's track paths and optional settings into tempo, key and volume per track, then
 * renders those tracks into one WAV. packageMixTracks only computes values; mixPackageToWav opens
 * the streams, applies the values and leaves the writing to mixToWav. Audibility is judged once
 * the sources have their volumes, and the sources are freed before the mixer.
 */
#include "record/package_mixdown.h"

#include <algorithm>

#include "package/audible_tracks.h"
#include "package/package_reader.h"
#include "settings/settings_file.h"

namespace quorvel::record {

std::vector<PackageMixTrack> packageMixTracks(const QStringList& trackPaths,
                                              const QByteArray* settingsBytes,
                                              QString* settingsFault) {
  // Paths beyond the maximum are ignored; all the lists below have this length and share one
  // index.
  const int n = std::min<int>(int(trackPaths.size()), package::kMaxTracks);
  std::vector<PackageMixTrack> tracks(static_cast<size_t>(n));
  std::vector<int> sliders(static_cast<size_t>(n), package::kTrackSliderStart);
  // Set before the settings are read, so a volume stored for the third track replaces this silent
  // start.
  if (n == package::kMaxTracks) sliders[2] = package::kSilentSlider;
  std::vector<bool> on(static_cast<size_t>(n), true);
  for (int i = 0; i < n; ++i) tracks[size_t(i)].path = trackPaths[i];
  if (settingsBytes) {
    const settings::PackageSettings p = settings::readPackage(*settingsBytes, n);
    if (settingsFault) *settingsFault = p.fault;
    for (int i = 0; i < n; ++i) {
      if (p.tempo) tracks[size_t(i)].tempo = *p.tempo;
      if (p.key) tracks[size_t(i)].key = *p.key;
      if (size_t(i) < p.tracks.size()) {
        if (p.tracks[size_t(i)].volume) sliders[size_t(i)] = *p.tracks[size_t(i)].volume;
        // Only a stored 0 mutes; an absent value or any other number leaves the track on.
        if (p.tracks[size_t(i)].on && *p.tracks[size_t(i)].on == 0) on[size_t(i)] = false;
      }
    }
  }
  // The mute wins over the slider: a muted track gets 0 whatever its stored volume.
  for (int i = 0; i < n; ++i)
    tracks[size_t(i)].volume = on[size_t(i)] ? package::trackVolume(sliders[size_t(i)]) : 0.0f;
  return tracks;
}

PackageMixdown mixPackageToWav(const std::vector<PackageMixTrack>& tracks, const QString& target) {
  PackageMixdown result;
  const HSTREAM mixer = makeDecodingMixer();
  if (!mixer) {
    result.outcome.error =
        QStringLiteral("the mixer cannot be made (BASS error %1)").arg(BASS_ErrorGetCode());
    return result;
  }
  std::vector<HSTREAM> sources;
  for (const PackageMixTrack& t : tracks) {
    const HSTREAM s = addTempoSource(mixer, t.path);
    // A track that failed to open is kept as 0, so positions here still match those in `tracks`.
    sources.push_back(s);
    if (!s) continue;
    BASS_ChannelSetAttribute(s, BASS_ATTRIB_TEMPO, float(t.tempo));
    BASS_ChannelSetAttribute(s, BASS_ATTRIB_TEMPO_PITCH, float(t.key));
    BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, t.volume);
  }
  // The mix ends with the last track heard; with none heard (a mixer without sources
  // never ends) there is nothing to mix, and nothing is written.
  if (package::markAudible(sources) == 0) {
    for (HSTREAM s : sources)
      if (s) BASS_StreamFree(s);
    BASS_StreamFree(mixer);
    result.nothingHeard = true;
    result.outcome.error = QStringLiteral("no track of the package can be heard");
    return result;
  }
  const bool running = true;
  // The step runs after the write, so the file can pass the limit by part of a block: with full
  // blocks, 2090 make 41800000 bytes and mixing goes on, and it stops at 41820000. The cut file is
  // still finished and kept.
  result.outcome = mixToWav(mixer, target, running, [&](uint32_t position) {
    if (position < kPackageMixLimit) return true;
    result.cut = true;
    return false;
  });
  for (HSTREAM s : sources)
    if (s) BASS_StreamFree(s);
  BASS_StreamFree(mixer);
  return result;
}

}  // namespace quorvel::record
