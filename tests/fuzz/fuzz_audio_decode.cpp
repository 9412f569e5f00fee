// Opens arbitrary bytes as an in-memory audio file and decodes a little of it, seeking once;
// once as it is and once under a tempo stream.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/audio/quorvel_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const DWORD fmt : {DWORD{0}, BASS_SAMPLE_FLOAT}) {
    HSTREAM h = BASS_StreamCreateFile(1, data, 0, size, BASS_STREAM_DECODE | fmt);
    if (!h) continue;
    if (fmt) {
      // The float pass goes through a tempo stream, which decodes the file ahead on a thread.
      const HSTREAM t = BASS_FX_TempoCreate(h, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
      if (!t) {
        BASS_StreamFree(h);
        continue;
      }
      BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 10);
      h = t;
    }
    static float buf[4096 * 2];
    BASS_ChannelGetLength(h, BASS_POS_BYTE);
    for (int i = 0; i < 4; ++i) {
      if (BASS_ChannelGetData(h, buf, BASS_DATA_FLOAT | sizeof buf) == 0xFFFFFFFF) break;
    }
    const QWORD len = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    if (len != ~QWORD{0}) BASS_ChannelSetPosition(h, len / 2, BASS_POS_BYTE);
    BASS_ChannelGetData(h, buf, BASS_DATA_FLOAT | sizeof buf);
    BASS_StreamFree(h);
  }
  return 0;
}
