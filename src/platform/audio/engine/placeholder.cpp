// Placeholder definitions so the program links; replaced by the engine.
#include "platform/audio/engine/channels.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::audio {
int lastError();
}
using quorvel::audio::setError;

BOOL BASS_Init(int /*device*/, DWORD /*freq*/, DWORD /*flags*/, void* /*win*/,
               const void* /*clsid*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_Free() {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_SetConfig(DWORD /*option*/, DWORD /*value*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

DWORD BASS_GetConfig(DWORD /*option*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

DWORD BASS_GetVersion() {
  return 0x02040000;
}

int BASS_ErrorGetCode() {
  return quorvel::audio::lastError();
}

BOOL BASS_SetVolume(float /*volume*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

float BASS_GetVolume() {
  setError(BASS_ERROR_NOTAVAIL);
  return -1.0f;
}

HSTREAM BASS_StreamCreate(DWORD /*freq*/, DWORD /*chans*/, DWORD /*flags*/, STREAMPROC* /*proc*/,
                          void* /*user*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HSTREAM BASS_StreamCreateFile(BOOL /*mem*/, const void* /*file*/, QWORD /*offset*/,
                              QWORD /*length*/, DWORD /*flags*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_StreamFree(HSTREAM /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HMUSIC BASS_MusicLoad(BOOL /*mem*/, const void* /*file*/, QWORD /*offset*/, DWORD /*length*/,
                      DWORD /*flags*/, DWORD /*freq*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_MusicFree(HMUSIC /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelPlay(DWORD /*handle*/, BOOL /*restart*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelPause(DWORD /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelStop(DWORD /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

DWORD BASS_ChannelIsActive(DWORD /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

QWORD BASS_ChannelGetPosition(DWORD /*handle*/, DWORD /*mode*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return static_cast<QWORD>(-1);
}

BOOL BASS_ChannelSetPosition(DWORD /*handle*/, QWORD /*pos*/, DWORD /*mode*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

QWORD BASS_ChannelGetLength(DWORD /*handle*/, DWORD /*mode*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return static_cast<QWORD>(-1);
}

double BASS_ChannelBytes2Seconds(DWORD /*handle*/, QWORD /*pos*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return -1.0;
}

QWORD BASS_ChannelSeconds2Bytes(DWORD /*handle*/, double /*pos*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return static_cast<QWORD>(-1);
}

BOOL BASS_ChannelSetAttribute(DWORD /*handle*/, DWORD /*attrib*/, float /*value*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelGetAttribute(DWORD /*handle*/, DWORD /*attrib*/, float* /*value*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelGetInfo(DWORD /*handle*/, BASS_CHANNELINFO* /*info*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

DWORD BASS_ChannelGetLevel(DWORD /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

DWORD BASS_ChannelGetData(DWORD /*handle*/, void* /*buffer*/, DWORD /*length*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HSYNC BASS_ChannelSetSync(DWORD /*handle*/, DWORD /*type*/, QWORD /*param*/, SYNCPROC* /*proc*/,
                          void* /*user*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelRemoveSync(DWORD /*handle*/, HSYNC /*sync*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HDSP BASS_ChannelSetDSP(DWORD /*handle*/, DSPPROC* /*proc*/, void* /*user*/, int /*priority*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelRemoveDSP(DWORD /*handle*/, HDSP /*dsp*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HFX BASS_ChannelSetFX(DWORD /*handle*/, DWORD /*type*/, int /*priority*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_ChannelRemoveFX(DWORD /*handle*/, HFX /*fx*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_FXGetParameters(HFX /*handle*/, void* /*params*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_FXSetParameters(HFX /*handle*/, const void* /*params*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_RecordInit(int /*device*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_RecordFree() {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

const char* BASS_RecordGetInputName(int /*input*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return nullptr;
}

DWORD BASS_RecordGetInput(int /*input*/, float* /*volume*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_RecordSetInput(int /*input*/, DWORD /*flags*/, float /*volume*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HRECORD BASS_RecordStart(DWORD /*freq*/, DWORD /*chans*/, DWORD /*flags*/, RECORDPROC* /*proc*/,
                         void* /*user*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

DWORD BASS_FX_GetVersion() {
  return 0x02040000;
}

HSTREAM BASS_FX_TempoCreate(DWORD /*chan*/, DWORD /*flags*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

float BASS_FX_TempoGetRateRatio(DWORD /*chan*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return -1.0f;
}

float BASS_FX_BPM_DecodeGet(DWORD /*chan*/, double /*startSec*/, double /*endSec*/,
                            DWORD /*minMaxBPM*/, DWORD /*flags*/, BPMPROGRESSPROC* /*proc*/,
                            void* /*user*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return -1.0f;
}

BOOL BASS_FX_BPM_Free(DWORD /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_FX_BPM_BeatFree(DWORD /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HSTREAM BASS_Mixer_StreamCreate(DWORD /*freq*/, DWORD /*chans*/, DWORD /*flags*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_Mixer_StreamAddChannel(HSTREAM /*handle*/, DWORD /*channel*/, DWORD /*flags*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

HENCODE BASS_Encode_Start(DWORD /*handle*/, const char* /*cmdline*/, DWORD /*flags*/,
                          ENCODEPROC* /*proc*/, void* /*user*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

BOOL BASS_Encode_Stop(DWORD /*handle*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}

namespace quorvel::audio {
namespace {
thread_local int tError = BASS_OK;
}
int lastError() {
  return tError;
}
void setError(int code) {
  tError = code;
}
DWORD createChannel(std::unique_ptr<Source> /*src*/, DWORD /*flags*/) {
  setError(BASS_ERROR_NOTAVAIL);
  return 0;
}
bool withSource(DWORD /*handle*/, const std::function<void(Source&)>& /*fn*/) {
  setError(BASS_ERROR_HANDLE);
  return false;
}
}  // namespace quorvel::audio
