#pragma once
// Opening a song's stream and shaping it with the key and tempo sliders: the same calls
// for the window, which plays the stream, and the command line, which pulls it.
#include <QString>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::song {

enum class StreamUse {
  Play,    // played by the output; a MIDI stream frees itself at its end
  Decode,  // pulled by the caller
};

// A MIDI stream of `path` at 44.1 kHz.
HSTREAM openMidi(const QString& path, StreamUse use);
// The decoding stream of an audio file (what a tempo stream wraps).
HSTREAM openAudioFile(const QString& path);
// The tempo stream an audio song plays through, wrapped around its file's decoding stream
// and freeing it. On failure the caller still owns `source`.
HSTREAM tempoStreamOf(HSTREAM source, StreamUse use);

// Vscroll1 on a MIDI stream: every channel but the drums transposed.
void applyMidiKey(HSTREAM stream, double keySlider);
// SldMp3(0) on an audio tempo stream: whole semitones.
void applyAudioKey(HSTREAM tempo, double keySlider);
// SldMp3(1) on an audio tempo stream: percent faster.
void applyAudioTempo(HSTREAM tempo, double tempoSlider);

}  // namespace quorvel::song
