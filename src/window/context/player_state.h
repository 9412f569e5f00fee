#pragma once
// The one state record of the main window. Every subsystem reaches the same
// instance through the shared application context; it lives as long as frmMain.
//
// Fields written by audio-library threads (stream notifications, the voice
// capture) are std::atomic: they are single words polled by the UI timers.
#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "model/lyric_timeline.h"
#include "model/song_kind.h"
#include "model/stream_marks.h"
#include "model/track_table.h"
#include "platform/audio/quorvel_audio.h"
#include "record/capture_image.h"

namespace quorvel {

// The stream atomics (PlayChannel, StreamEnded, SyncTick) are the song's, shared with the
// stream notifications and the song player; the voice capture's image (RecBuffer,
// RecLength, RecStep, RecChannel) is the other base.
struct PlayerState : StreamMarks, CaptureImage {
  PlayerState() = default;
  PlayerState(const PlayerState&) = delete;
  PlayerState& operator=(const PlayerState&) = delete;

  // ---- current song
  QString SongPath;
  QString PreparedPath;
  QString SongTitle;
  QString SongFileName;
  QByteArray FileImage;

  // ---- playback channel and transport
  HSOUNDFONT SoundFont = 0;
  DWORD FloatFlag = 0;
  bool StreamReady = false;
  bool AudioLoaded = false;
  bool MidiMode = false;
  bool PausedOnce = false;
  bool Paused = false;
  bool RecordArmed = false;
  bool PlaylistShown = false;

  // ---- MIDI timing and channels
  int16_t MidiFormat = 0;
  double MidiTempo = 0;
  double DivisionQuarter = 0;
  double MsPerTick = 0;
  std::atomic<uint32_t> FileTempo{0};
  std::atomic<float> MidiTempoFactor{1.0f};  // read by the tempo notification
  int16_t MelodyChannel = 0;
  int16_t MelodyVolume = 0;
  bool TempoFromSettings = false;
  std::array<int16_t, 16> SlotVolume{};

  // ---- lyrics, tags, packages
  LyricTimeline Lyrics;
  int32_t NextUnit = 0;
  bool HasSylt = false;
  std::atomic<double> AudioClock{0.0};  // seconds
  TrackTable Tracks;

  // ---- effects and vocal remover
  HFX ReverbFx = 0;
  int16_t ReverbLevel = 0;
  BASS_DX8_REVERB ReverbParams{};
  HFX CompressorFx = 0;
  HFX EqFx = 0;
  bool EqOn = false;
  HDSP VocalDsp = 0;
  HFX VocalVolumeFx = 0;

  // ---- per-song settings, digital recorder
  QString SoundFontPath;
  int16_t DigitalSeconds = 0;

  // ---- voice capture (its image is the base)
  int32_t RecInputIndex = 0;

  // ---- configuration record ("config.krn")
  QString ConfigMarker;
  uint8_t ConfigByte = 0;
  bool ConfigFlag = false;
  int16_t ConfigNumber = 0;
};

}  // namespace quorvel
