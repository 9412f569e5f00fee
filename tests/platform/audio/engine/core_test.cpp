// Library basics: versions, errors, handles and refusing bad files.
#include <fstream>

#include "audio_test_util.h"

using namespace audiotest;

TEST(AudioCore, VersionsAndFloatConfig) {
  // Only the high 16 bits are compared, so any version from 0x02040000 to 0x0204FFFF passes.
  EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
  EXPECT_EQ(BASS_FX_GetVersion() >> 16, 0x0204u);
  EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1));
  EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_FLOATDSP), 1u);
  // An option number the library does not know must be refused, and the code is read straight
  // after, before another call can replace it.
  EXPECT_FALSE(BASS_SetConfig(12345, 1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
  // The setting belongs to the library and not to a stream, so it is put back for the tests that
  // run later in this process.
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0);
}

TEST(AudioCore, ErrorCodesArePerThread) {
  BASS_StreamFree(0x7fffffff);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  // Starts at a value that is neither BASS_OK nor the handle error, so a thread that never wrote
  // it would fail the check.
  int other = -2;
  // Joining at once makes the write to other visible here before it is compared.
  std::thread([&] { other = BASS_ErrorGetCode(); }).join();
  EXPECT_EQ(other, BASS_OK);
  // The failure must still be readable: neither the first read nor the other thread's read may
  // clear it.
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST(AudioCore, InitTwiceAndPlayWithoutDevice) {
  const auto path = writeWav("core_short.wav", sine(440, 0.1));
  // Without a device only decoding channels can be made.
  EXPECT_EQ(BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  // Device 0 is the library's silent device, so the test needs no sound hardware.
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  // The refused second call must leave the first initialisation in force, since the stream and
  // volume calls below depend on it.
  EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  // The float probe: a dummy stream without a procedure.
  const HSTREAM probe = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  EXPECT_NE(probe, 0u);
  EXPECT_TRUE(BASS_StreamFree(probe));
  EXPECT_TRUE(BASS_SetVolume(0.5f));
  EXPECT_FLOAT_EQ(BASS_GetVolume(), 0.5f);
  EXPECT_TRUE(BASS_Free());
  // The first free undid the one successful init, so a second has nothing to release and fails as
  // if init had never been called.
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

TEST(AudioCore, BadFilesAreRefusedWithTheirReason) {
  const auto dir = quorvel::testing::artifactsDir();
  // Writes the bytes and returns the path. The temporary stream is destroyed at the end of its
  // statement, so the file is flushed and closed before anyone opens it.
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream((dir / name).string(), std::ios::binary) << bytes;
    return (dir / name).string();
  };
  // A WAV header that promises data it does not have, and bytes that are no format.
  static const char kHead[] =
      "RIFF\x24\x10\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00"
      "\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00"
      "data\x00\x10\x00\x00";
  // The header contains zero bytes, so its length is given explicitly, less the literal's own
  // terminator; building from the pointer alone would stop at the first zero. The data tag starts
  // a new literal because its d and a would otherwise be read as digits of the hex escape before
  // it.
  const std::string wavHead(kHead, sizeof kHead - 1);
  std::string garbage(4000, '\0');
  // A fixed formula gives the same bytes on every run: index 1 gives 7919 >> 3 = 989, whose low
  // byte is 0xDD.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) >> 3);
  struct Case {
    std::string name;
    std::string path;
    int error;
  } cases[] = {
      {"missing", (dir / "does_not_exist.mp3").string(), BASS_ERROR_FILEOPEN},
      {"folder", dir.string(), BASS_ERROR_FILEFORM},
      {"empty", write("empty.mp3", ""), BASS_ERROR_FILEFORM},
      {"wav header only", write("header_only.wav", wavHead), BASS_ERROR_FILEFORM},
      {"garbage", write("garbage.mp3", garbage), BASS_ERROR_FILEFORM},
      {"text", write("text.wav", "this is not audio at all\n"), BASS_ERROR_FILEFORM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BASS_StreamCreateFile(0, c.path.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    const int err = BASS_ErrorGetCode();
    // A folder may fail at opening or only when its content is read, depending on the system, so
    // both codes pass for it. Every other case must give exactly its own code.
    EXPECT_TRUE(err == c.error || (c.name == "folder" && err == BASS_ERROR_FILEOPEN)) << err;
  }
  // From memory: garbage and a zero length.
  EXPECT_EQ(BASS_StreamCreateFile(1, garbage.data(), 0, garbage.size(), BASS_STREAM_DECODE), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  // The same pointer with length 0 must be refused too, with the code for a bad format.
  EXPECT_EQ(BASS_StreamCreateFile(1, garbage.data(), 0, 0, BASS_STREAM_DECODE), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  // Tracker modules are not played: a clean refusal.
  const std::wstring wmissing = L"/nonexistent/x.mod";
  EXPECT_EQ(BASS_MusicLoad(0, wmissing.c_str(), 0, 0, BASS_UNICODE, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
  // Index 4 is the garbage entry, so reordering the cases changes what this line tests. The file
  // exists, so the refusal has to come from its content and not from opening it.
  EXPECT_EQ(BASS_MusicLoad(0, cases[4].path.c_str(), 0, 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
}

TEST(AudioCore, UnknownAndFreedHandles) {
  const auto path = writeWav("core_handles.wav", sine(440, 0.2));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_StreamFree(h));
  // These are valid destinations for the calls below, so the dead handle is the only thing wrong
  // with them.
  float v = 0;
  float buf[64];
  BASS_CHANNELINFO info{};
  // Each entry turns its function's own failure value into false: 0 for flags and new handles, all
  // ones for positions, lengths, data and levels. The last one passes a made-up effect handle
  // instead of the freed stream.
  const std::vector<std::function<bool()>> calls = {
      [&] { return BASS_StreamFree(h) != 0; },
      [&] { return BASS_ChannelPlay(h, 0) != 0; },
      [&] { return BASS_ChannelStop(h) != 0; },
      [&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) != ~QWORD{0}; },
      [&] { return BASS_ChannelSetPosition(h, 0, BASS_POS_BYTE) != 0; },
      [&] { return BASS_ChannelGetLength(h, BASS_POS_BYTE) != ~QWORD{0}; },
      [&] { return BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1) != 0; },
      [&] { return BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &v) != 0; },
      [&] { return BASS_ChannelGetInfo(h, &info) != 0; },
      [&] { return BASS_ChannelGetData(h, buf, sizeof buf) != 0xFFFFFFFF; },
      [&] { return BASS_ChannelGetLevel(h) != 0xFFFFFFFF; },
      [&] { return BASS_ChannelSetFX(h, BASS_FX_BFX_VOLUME, 0) != 0; },
      [&] { return BASS_FX_TempoCreate(h, BASS_STREAM_DECODE) != 0; },
      [&] { return BASS_Encode_Start(h, "x.wav", 68, nullptr, nullptr) != 0; },
      [&] { return BASS_FXSetParameters(12345, &v) != 0; },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    // The entries have no names, so the index is what identifies a failure: 9 is
    // BASS_ChannelGetData.
    SCOPED_TRACE(i);
    EXPECT_FALSE(calls[i]());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
}

TEST(AudioCore, WideNamesMemoryAndConversions) {
  const auto samples = sine(1000, 0.5);
  const auto path = writeWav("core_wide_\u00e8.wav", samples);
  const std::string dir = quorvel::testing::artifactsDir().string();  // ASCII here
  // Widening byte by byte is right only for ASCII, so the accented file name is added as a wide
  // literal and not converted from path.
  const std::wstring wide = std::wstring(dir.begin(), dir.end()) + L"/core_wide_\u00e8.wav";
  const HSTREAM h = BASS_StreamCreateFile(0, wide.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  // Half a second is 22050 frames, and a 16-bit stereo frame takes 4 bytes, which makes 88200
  // bytes.
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 22050u * 4);
  EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, 22050u * 4), 0.5);
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.25), 11025u * 4);
  BASS_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
  EXPECT_EQ(info.freq, 44100u);
  EXPECT_EQ(info.chans, 2u);
  EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_WAV_PCM);
  BASS_StreamFree(h);

  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const HSTREAM m = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(),
                                          BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  ASSERT_NE(m, 0u);
  bytes.assign(bytes.size(), '\0');  // the stream keeps its own copy
  const auto got = decodeAll(m);
  // Must stop the test on a mismatch, because the loop below indexes both vectors by got's size.
  ASSERT_EQ(got.size(), samples.size());
  // The file holds 16-bit samples, so a value may be off by one step of 1/32768. The stride is
  // odd, so the checks alternate between left and right.
  for (size_t i = 0; i < got.size(); i += 97) EXPECT_NEAR(got[i], samples[i], 1.0 / 32768 + 1e-6);
  // Ended: further reads say so.
  float tail[16];
  EXPECT_EQ(BASS_ChannelGetData(m, tail, BASS_DATA_FLOAT | sizeof tail), 0xFFFFFFFFu);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
  EXPECT_EQ(BASS_ChannelIsActive(m), BASS_ACTIVE_STOPPED);
  BASS_StreamFree(m);
}
