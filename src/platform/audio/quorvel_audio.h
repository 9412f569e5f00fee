#pragma once
// Quorvel's audio library layer: the C-style calls the program makes for devices,
// streams, tempo/pitch, MIDI synthesis, mixers, effects, recording and WAV writing.
// Implemented over PortAudio, libmpg123, libsndfile, SoundTouch, FluidSynth and FFTW.
//
// Conventions: 32-bit handles, 0 on failure; the reason is in BASS_ErrorGetCode()
// (per thread). Everything runs at 44100 Hz stereo. File names are UTF-8 char
// strings, or wchar_t strings when BASS_UNICODE is in the flags.

#include <cstddef>
#include <cstdint>

using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;
using HRECORD = DWORD;
using HSYNC = DWORD;
using HDSP = DWORD;
using HFX = DWORD;
using HENCODE = DWORD;
using HSOUNDFONT = DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---- error codes -----------------------------------------------------------
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_NOCHAN = 18;
constexpr int BASS_ERROR_ILLTYPE = 19;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_NOPLAY = 24;
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_DECODE = 38;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_ENDED = 45;
constexpr int BASS_ERROR_UNKNOWN = -1;
// The WAV writer's own: the output file could not be written (a full disk, an I/O error),
// and a WAV that would pass the 4 GiB its 32-bit sizes can describe.
constexpr int BASS_ERROR_WRITE = 1000;
constexpr int BASS_ERROR_FILELIMIT = 1001;

// ---- config, flags ---------------------------------------------------------
constexpr DWORD BASS_CONFIG_FLOATDSP = 9;

constexpr DWORD BASS_SAMPLE_FLOAT = 0x100;
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_STREAM_AUTOFREE = 0x40000;
constexpr DWORD BASS_STREAM_DECODE = 0x200000;
constexpr DWORD BASS_UNICODE = 0x80000000;

constexpr DWORD BASS_POS_BYTE = 0;
constexpr DWORD BASS_POS_MIDI_TICK = 2;

constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

constexpr DWORD BASS_ATTRIB_FREQ = 1;
constexpr DWORD BASS_ATTRIB_VOL = 2;
constexpr DWORD BASS_ATTRIB_PAN = 3;
// A gain of the channel's own, ahead of its DSP/FX chain and apart from its VOL: set
// before the channel plays, it is in force from the first sample.
constexpr DWORD BASS_ATTRIB_VOLDSP = 19;
constexpr DWORD BASS_ATTRIB_TEMPO = 0x10000;
constexpr DWORD BASS_ATTRIB_TEMPO_PITCH = 0x10001;
constexpr DWORD BASS_ATTRIB_TEMPO_FREQ = 0x10002;
// Ours, of MIDI streams: every tempo of the file (microseconds per quarter note) is played
// multiplied by this factor, from its event on and after a seek; and, read only, the file's
// own tempo in force.
constexpr DWORD BASS_ATTRIB_MIDI_TEMPO_FACTOR = 0x12100;
constexpr DWORD BASS_ATTRIB_MIDI_FILE_TEMPO = 0x12101;

constexpr DWORD BASS_DATA_AVAILABLE = 0;
constexpr DWORD BASS_DATA_FLOAT = 0x40000000;
constexpr DWORD BASS_DATA_FFT2048 = 0x80000003;

// Channel types reported by BASS_ChannelGetInfo.
constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
constexpr DWORD BASS_CTYPE_STREAM_WAV_PCM = 0x10002;
constexpr DWORD BASS_CTYPE_STREAM_WAV_FLOAT = 0x30003;
constexpr DWORD BASS_CTYPE_STREAM_MP3 = 0x10005;
constexpr DWORD BASS_CTYPE_STREAM_MIXER = 0x10800;
constexpr DWORD BASS_CTYPE_STREAM_TEMPO = 0x1f200;
constexpr DWORD BASS_CTYPE_STREAM_MIDI = 0x10d00;
constexpr DWORD BASS_CTYPE_RECORD = 0x11000;

// ---- syncs -------------------------------------------------------------------
constexpr DWORD BASS_SYNC_POS = 0;
constexpr DWORD BASS_SYNC_END = 2;
constexpr DWORD BASS_SYNC_SETPOS = 11;
constexpr DWORD BASS_SYNC_FREE = 8;
constexpr DWORD BASS_SYNC_MIDI_LYRIC = 0x10002;
constexpr DWORD BASS_SYNC_MIDI_TEXT = 0x10003;
constexpr DWORD BASS_SYNC_MIDI_EVENT = 0x10004;
constexpr DWORD BASS_SYNC_MIXTIME = 0x40000000;
constexpr DWORD BASS_SYNC_ONETIME = 0x80000000;

// ---- effects -----------------------------------------------------------------
constexpr DWORD BASS_FX_DX8_REVERB = 8;
constexpr DWORD BASS_FX_BFX_VOLUME = 0x10003;
constexpr DWORD BASS_FX_BFX_PEAKEQ = 0x10004;
constexpr DWORD BASS_FX_BFX_COMPRESSOR2 = 0x10011;

constexpr int BASS_BFX_CHANALL = -1;

// ---- tempo / mixer / encode / record ----------------------------------------
constexpr DWORD BASS_FX_FREESOURCE = 0x10000;
constexpr DWORD BASS_MIXER_END = 0x10000;
constexpr DWORD BASS_MIXER_NONSTOP = 0x20000;
// A mixer source flag (BASS_Mixer_ChannelFlags): the source is mixed as the others are but
// does not keep a BASS_MIXER_END mixer going, which ends with its other sources (with all
// of them when every source has the flag). A silent track that lasts longer than the ones
// heard must not make the mix longer.
constexpr DWORD BASS_MIXER_CHAN_NOHOLD = 0x100000;
constexpr DWORD BASS_ENCODE_PCM = 64;
constexpr DWORD BASS_ENCODE_FP_16BIT = 4;
// Ours: a WAV writer stopped by a failed write keeps, at its target, the whole frames it
// wrote before the failure as a complete file (a take cut short beats no take).
constexpr DWORD BASS_ENCODE_KEEP_PART = 0x1000000;
constexpr DWORD BASS_INPUT_OFF = 0x10000;
constexpr DWORD BASS_INPUT_ON = 0x20000;
constexpr DWORD BASS_INPUT_TYPE_MASK = 0xff000000;

// ---- MIDI --------------------------------------------------------------------
constexpr DWORD BASS_MIDI_MARK_MARKER = 0;
constexpr DWORD BASS_MIDI_MARK_CUE = 1;
constexpr DWORD BASS_MIDI_MARK_LYRIC = 2;
constexpr DWORD BASS_MIDI_MARK_TEXT = 3;
constexpr DWORD BASS_MIDI_MARK_TICK = 0x10000;  // added to a mark type: pos in ticks

constexpr DWORD MIDI_EVENT_NOTE = 1;
constexpr DWORD MIDI_EVENT_PROGRAM = 2;
constexpr DWORD MIDI_EVENT_VOLUME = 12;
constexpr DWORD MIDI_EVENT_NOTESOFF = 18;
constexpr DWORD MIDI_EVENT_TEMPO = 62;
constexpr DWORD MIDI_EVENT_TRANSPOSE = 0x10001;

// ---- records -----------------------------------------------------------------
struct BASS_CHANNELINFO {
  DWORD freq;
  DWORD chans;
  DWORD flags;
  DWORD ctype;
  DWORD origres;
  HSTREAM plugin;
  HSTREAM sample;
  const char* filename;
};

struct BASS_DX8_REVERB {
  float fInGain;           // dB, -96..0, default 0
  float fReverbMix;        // dB, -96..0, default 0
  float fReverbTime;       // ms, 0.001..3000, default 1000
  float fHighFreqRTRatio;  // 0.001..0.999, default 0.001
};

struct BASS_BFX_VOLUME {
  int lChannel;   // 0 = global volume
  float fVolume;  // linear, default 1
};

struct BASS_BFX_PEAKEQ {
  int lBand;         // band number
  float fBandwidth;  // octaves, 0.1..10, default 1 (used when fQ is 0)
  float fQ;          // 0..1, default 0
  float fCenter;     // Hz, default 1000
  float fGain;       // dB, -15..15, default 0
  int lChannel;      // BASS_BFX_CHANALL
};

struct BASS_BFX_COMPRESSOR2 {
  float fGain;       // output gain dB, -60..60, default 5
  float fThreshold;  // dB, -60..0, default -15
  float fRatio;      // 1..100, default 3
  float fAttack;     // ms, 0.01..1000, default 20
  float fRelease;    // ms, 0.01..5000, default 200
  int lChannel;      // BASS_BFX_CHANALL
};

struct BASS_MIDI_FONT {
  HSOUNDFONT font;
  int preset;  // -1 = all presets
  int bank;
};

struct BASS_MIDI_MARK {
  DWORD track;
  DWORD pos;         // bytes, or ticks with BASS_POS_MIDI_TICK in the type
  const char* text;  // valid while the stream lives
};

// ---- callbacks -----------------------------------------------------------------
// When these return, the callbacks they end are not running and are not called again:
//   BASS_ChannelRemoveSync   that sync          BASS_ChannelRemoveDSP   that DSP
//   BASS_StreamFree          all of the channel's syncs, DSPs and recording callback
//   BASS_ChannelStop         the same, until the channel plays (or is pulled) again
//   BASS_RecordFree          every recording callback
// Called from inside a callback of the same channel they do not wait for that callback,
// so a callback may free or stop its own channel. Syncs without BASS_SYNC_MIXTIME are
// called on a sync thread, a channel's in order, one at a time; a slow one holds up only
// the later syncs of its own channel.
using STREAMPROC = DWORD(HSTREAM handle, void* buffer, DWORD length, void* user);
using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void* user);
using DSPPROC = void(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
using RECORDPROC = BOOL(HRECORD handle, const void* buffer, DWORD length, void* user);
using ENCODEPROC = void(HENCODE handle, DWORD channel, const void* buffer, DWORD length,
                        void* user);
using BPMPROGRESSPROC = void(DWORD chan, float percent, void* user);

// ---- core --------------------------------------------------------------------
// Device 1 = the system's default output, -1 = default, 0 = no sound (null device).
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
BOOL BASS_Free();
BOOL BASS_SetConfig(DWORD option, DWORD value);
DWORD BASS_GetConfig(DWORD option);
DWORD BASS_GetVersion();
int BASS_ErrorGetCode();
BOOL BASS_SetVolume(float volume);
float BASS_GetVolume();

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user);
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags,
                      DWORD freq);
BOOL BASS_MusicFree(HMUSIC handle);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
// chans is the channel count of the file the channel plays (1 for a mono file, also through
// a tempo stream over it); the samples themselves are always delivered as stereo.
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
// Peak levels of the last ~20 ms heard: left in the low word, right in the high word (0..32768).
DWORD BASS_ChannelGetLevel(DWORD handle);
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority);
BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp);
HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority);
BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx);
BOOL BASS_FXGetParameters(HFX handle, void* params);
BOOL BASS_FXSetParameters(HFX handle, const void* params);

// ---- recording -------------------------------------------------------------------
// Device 0 (or -1) = the default capture device.
BOOL BASS_RecordInit(int device);
BOOL BASS_RecordFree();
const char* BASS_RecordGetInputName(int input);
DWORD BASS_RecordGetInput(int input, float* volume);
BOOL BASS_RecordSetInput(int input, DWORD flags, float volume);
HRECORD BASS_RecordStart(DWORD freq, DWORD chans, DWORD flags, RECORDPROC* proc, void* user);
// When the first frame delivered to the recording channel reached the input, in seconds on
// the steady clock that BASS_Encode_GetStartTime uses too; 0 before its first block.
double BASS_RecordGetStartTime(HRECORD handle);

// ---- tempo, BPM ---------------------------------------------------------------------
DWORD BASS_FX_GetVersion();
HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags);
float BASS_FX_TempoGetRateRatio(DWORD chan);
float BASS_FX_BPM_DecodeGet(DWORD chan, double startSec, double endSec, DWORD minMaxBPM,
                            DWORD flags, BPMPROGRESSPROC* proc, void* user);
BOOL BASS_FX_BPM_Free(DWORD handle);
BOOL BASS_FX_BPM_BeatFree(DWORD handle);

// ---- mixer ---------------------------------------------------------------------------
HSTREAM BASS_Mixer_StreamCreate(DWORD freq, DWORD chans, DWORD flags);
BOOL BASS_Mixer_StreamAddChannel(HSTREAM handle, DWORD channel, DWORD flags);
// Sets the source's mixer flags in `mask` to those of `flags` (only BASS_MIXER_CHAN_NOHOLD
// is known); returns the flags then set, ~0 for an unknown handle.
DWORD BASS_Mixer_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);

// ---- WAV writer ------------------------------------------------------------------------
// cmdline is the output file name (UTF-8) for BASS_ENCODE_PCM, "-" for standard output.
// The file is written beside the target and replaces it only when BASS_Encode_Stop
// finishes it. A failed write stops the writer (BASS_Encode_IsActive says
// BASS_ACTIVE_STOPPED) and BASS_Encode_Stop then returns FALSE with BASS_ERROR_WRITE or
// BASS_ERROR_FILELIMIT; whatever was at the target stays as it was, unless the writer was
// started with BASS_ENCODE_KEEP_PART.
HENCODE BASS_Encode_Start(DWORD handle, const char* cmdline, DWORD flags, ENCODEPROC* proc,
                          void* user);
BOOL BASS_Encode_Stop(DWORD handle);
// Stops like BASS_Encode_Stop but drops what was written: for work given up half-way.
BOOL BASS_Encode_Discard(DWORD handle);
// handle: an encoder, or a channel (active when any of its encoders is).
DWORD BASS_Encode_IsActive(DWORD handle);
// Why the last BASS_Encode_Start or BASS_Encode_Stop of this thread failed, in words
// ("cannot write OUT.wav: No space left on device"); empty after a success.
const char* BASS_Encode_ErrorText();
// When the first frame the writer wrote left the output device for the ear (the device's
// own delay included), in seconds on the steady clock of BASS_RecordGetStartTime. Known a
// second after that frame played and for some seconds after; 0 before, after, and for a
// writer on a decoding channel. Together they line a recording up with what was heard.
double BASS_Encode_GetStartTime(HENCODE handle);

// ---- MIDI ------------------------------------------------------------------------------
HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD flags, DWORD freq);
// index = mark number from 0, in time order. Add BASS_MIDI_MARK_TICK to the type to get
// the position in ticks instead of bytes. GetMarks with marks == nullptr returns the count.
BOOL BASS_MIDI_StreamGetMark(HSTREAM handle, DWORD type, DWORD index, BASS_MIDI_MARK* mark);
DWORD BASS_MIDI_StreamGetMarks(HSTREAM handle, int track, DWORD type, BASS_MIDI_MARK* marks);
BOOL BASS_MIDI_StreamEvent(HSTREAM handle, DWORD chan, DWORD event, DWORD param);
DWORD BASS_MIDI_StreamGetEvent(HSTREAM handle, DWORD chan, DWORD event);
BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const BASS_MIDI_FONT* fonts, DWORD count);
HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD flags);
BOOL BASS_MIDI_FontFree(HSOUNDFONT handle);
BOOL BASS_MIDI_FontSetVolume(HSOUNDFONT handle, float volume);
float BASS_MIDI_FontGetVolume(HSOUNDFONT handle);
