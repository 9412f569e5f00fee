/*
 * Opens songs as BASS streams and applies their key and tempo sliders. An audio file takes two
 * steps, openAudioFile and then tempoStreamOf on its handle, and its sliders act on the second
 * stream; a MIDI stream is used directly. A failed open shows as a zero handle.
 */
#include "song/song_streams.h"

#include <cmath>
#include <string>

#include "common/input_file.h"
#include "midi/midi_adjust.h"

namespace quorvel::song {

HSTREAM openMidi(const QString& path, StreamUse use) {
  const std::wstring wide = wideFileName(path);
  const DWORD flags =
      BASS_UNICODE | (use == StreamUse::Play ? BASS_STREAM_AUTOFREE : BASS_STREAM_DECODE);
  return BASS_MIDI_StreamCreateFile(FALSE, wide.c_str(), 0, 0, flags, 44100);
}

HSTREAM openAudioFile(const QString& path) {
  const std::wstring wide = wideFileName(path);
  // BASS_FX needs a decoding channel as its source, so the flag is set even for a song that will
  // be played.
  return BASS_StreamCreateFile(FALSE, wide.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
}

HSTREAM tempoStreamOf(HSTREAM source, StreamUse use) {
  const DWORD flags =
      BASS_FX_FREESOURCE | (use == StreamUse::Play ? BASS_SAMPLE_LOOP : BASS_STREAM_DECODE);
  return BASS_FX_TempoCreate(source, flags);
}

void applyMidiKey(HSTREAM stream, double keySlider) {
  midi::sendTranspose(stream, midi::semitonesForKeySlider(keySlider));
}

void applyAudioKey(HSTREAM tempo, double keySlider) {
  BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_PITCH,
                           static_cast<float>(std::floor(keySlider)));
}

void applyAudioTempo(HSTREAM tempo, double tempoSlider) {
  // The fraction is kept: 2.5 stays 2.5, where a package would get 2.
  BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, static_cast<float>(tempoSlider));
}

}  // namespace quorvel::song
