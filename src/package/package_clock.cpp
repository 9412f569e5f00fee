/*
 * Times a package by one of its BASS streams and seeks all of them together. Position and length
 * both ask for the clock stream afresh, convert its bytes to seconds, and turn a missing stream or
 * a failed BASS call into -1. Seeking converts the second anew for each track, since the same byte
 * offset can mean different times in two streams.
 */
#include "package/package_clock.h"

#include <algorithm>
#include <cmath>

#include "package/audible_tracks.h"

namespace quorvel::package {

namespace {
int tracksOf(const TrackTable& table) {
  return std::clamp<int>(table.TrackCount, 0, int(table.TrackStreams.size()));
}
long long roundEven(double v) {
  return static_cast<long long>(std::nearbyint(v));  // default rounding mode: to even
}
}  // namespace

HSTREAM clockTrack(const TrackTable& table) {
  HSTREAM first = 0, longest = 0;
  QWORD longestBytes = 0;
  for (int i = 0; i < tracksOf(table); ++i) {
    const HSTREAM t = table.TrackStreams[size_t(i)];
    if (!t) continue;
    if (!first) first = t;
    if (!markedAudible(t)) continue;
    const QWORD bytes = BASS_ChannelGetLength(t, BASS_POS_BYTE);
    // BASS reports a failed length as all bits set, which would otherwise win as the longest.
    if (bytes == ~QWORD{0}) continue;
    // Strictly greater, so among equal lengths the earlier track stays the clock.
    if (!longest || bytes > longestBytes) {
      longest = t;
      longestBytes = bytes;
    }
  }
  return longest ? longest : first;
}

double heardSeconds(const TrackTable& table) {
  const HSTREAM t = clockTrack(table);
  const QWORD pos = t ? BASS_ChannelGetPosition(t, BASS_POS_BYTE) : ~QWORD{0};
  if (pos == ~QWORD{0}) return -1.0;
  return BASS_ChannelBytes2Seconds(t, pos);
}

long long lengthSeconds(const TrackTable& table) {
  const HSTREAM t = clockTrack(table);
  const QWORD bytes = t ? BASS_ChannelGetLength(t, BASS_POS_BYTE) : ~QWORD{0};
  if (bytes == ~QWORD{0}) return -1;
  const double s = BASS_ChannelBytes2Seconds(t, bytes);
  return s >= 0 ? roundEven(s) : -1;
}

void seekTracks(const TrackTable& table, double seconds) {
  for (int i = 0; i < tracksOf(table); ++i) {
    const HSTREAM t = table.TrackStreams[size_t(i)];
    if (!t) continue;
    QWORD to = BASS_ChannelSeconds2Bytes(t, seconds);
    // A track shorter than that goes to its end (and is silent), not left where it was.
    const QWORD length = BASS_ChannelGetLength(t, BASS_POS_BYTE);
    if (length != ~QWORD{0} && to > length) to = length;
    BASS_ChannelSetPosition(t, to, BASS_POS_BYTE);
  }
}

long long lengthAtTempo(long long seconds, double tempoSlider) {
  // A negative slider lengthens: -10 on 200 s gives 220. The share is rounded before it is
  // subtracted: 25 on 10 s is 2.5, rounded to 2, leaving 8.
  return seconds - roundEven(tempoSlider * double(seconds) / 100.0);
}

}  // namespace quorvel::package
