/*
 * Opens a package's tracks as one mixer, passes slider values to the track streams and settles
 * which lyrics the package shows. openPackageMix fills the TrackTable, and the slider functions
 * then set attributes on the handles it holds, so they reach nothing before that call. Lyrics do
 * not depend on the mixer: packagePlayLyrics reads the LRC file first, then puts the SYLT timeline
 * in its place if one was read.
 */
#include "song/package_song.h"

#include <cmath>

#include "lyrics/timed_text.h"
#include "package/package_mix.h"
#include "tags/sylt_lyrics.h"

namespace quorvel::song {

namespace {
template <class Fn>
void forEachTrack(const TrackTable& table, Fn fn) {
  // The count is held to the slots there are: a TrackCount of 5 over 3 slots visits 3, and a
  // negative one visits none.
  const int n = std::clamp<int>(table.TrackCount, 0, int(table.TrackStreams.size()));
  for (int i = 0; i < n; ++i)
    if (const HSTREAM t = table.TrackStreams[size_t(i)]) fn(t);
}
}  // namespace

HSTREAM openPackageMix(const package::PackageTracks& tracks, TrackTable& table, StreamUse use) {
  return package::mixPackageTracks(tracks, table, use == StreamUse::Decode);
}

void applyPackageKey(const TrackTable& table, double keySlider) {
  // floor rather than a plain cast, so negative values go down too: -1.5 gives -2, where a cast
  // would give -1.
  const auto semitones = static_cast<float>(std::floor(keySlider));
  forEachTrack(table,
               [&](HSTREAM t) { BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, semitones); });
}

void applyPackageTempo(const TrackTable& table, double tempoSlider) {
  const auto percent = static_cast<float>(std::floor(tempoSlider));
  forEachTrack(table, [&](HSTREAM t) { BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, percent); });
}

void applyTrackSlider(const TrackTable& table, int index, double slider) {
  if (index < 0 || index >= int(table.TrackStreams.size()) || index >= table.TrackCount) return;
  if (const HSTREAM t = table.TrackStreams[size_t(index)])
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_VOL, package::trackVolume(slider));
}

int startSlider(int index, int trackCount) {
  return trackCount == package::kMaxTracks && index == package::kMaxTracks - 1
             ? package::kSilentSlider
             : package::kTrackSliderStart;
}

bool readPackageLrc(const QString& lrcPath, LyricTimeline& timeline, const LyricEncoding& lyrics,
                    LyricEncoding* used) {
  if (lrcPath.isEmpty()) return false;
  const std::optional<QString> text = Chargement_Paroles(lrcPath, nullptr, lyrics, used);
  if (!text) return false;
  return Show_Lyrics(trimSpaces(*text), timeline);
}

bool packageHasSylt(const package::PackageTracks& tracks) {
  // The rule is tested first, so other packages have no file searched; a file that cannot be read
  // counts as having no SYLT.
  return tracks.threeTrackRule() &&
         sylt::SyltContr(tracks.paths[package::kMaxTracks - 1]).value_or(false);
}

std::optional<LyricTimeline> packageSyltTimeline(const package::PackageTracks& tracks,
                                                 QString* notice, const LyricEncoding& lyrics,
                                                 LyricEncoding* used) {
  if (tracks.syltSource.isEmpty()) return std::nullopt;
  return sylt::Mp3Sylt(tracks.syltSource, notice, {}, lyrics, used);
}

PackageSylt packageSyltLyrics(const package::PackageTracks& tracks, const LyricEncoding& lyrics) {
  PackageSylt s;
  s.hasSylt = packageHasSylt(tracks);
  // Set beforehand, so the encoding is a resolved one even when no SYLT is read.
  s.encoding = lyrics.resolvedFor({});
  if (s.hasSylt) s.timeline = packageSyltTimeline(tracks, &s.notice, lyrics, &s.encoding);
  return s;
}

LyricTimeline packagePlayLyrics(const package::PackageTracks& tracks, const LyricEncoding& lyrics,
                                LyricEncoding* used) {
  LyricTimeline timeline;
  LyricEncoding lrcEncoding = lyrics.resolvedFor({});
  readPackageLrc(tracks.lrcPath, timeline, lyrics, &lrcEncoding);
  PackageSylt sylt = packageSyltLyrics(tracks, lyrics);
  // A package can hold SYLT bytes and still yield no timeline; the LRC lyrics then stay, and
  // `used` reports their encoding.
  const bool fromSylt = sylt.hasSylt && sylt.timeline;
  if (fromSylt) timeline = std::move(*sylt.timeline);
  if (used) *used = fromSylt ? sylt.encoding : lrcEncoding;
  return timeline;
}

}  // namespace quorvel::song
