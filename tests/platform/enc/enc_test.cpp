// The encoder layer's calls: the result codes of bad calls, the block and buffer sizes it
// promises, and the length frame it makes for the start of the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/enc/quorvel_enc.h"

namespace {

// A configuration the encoder accepts as it stands. Tests change single fields of it, so that a
// refusal can be put down to the changed field.
BE_CONFIG cbr(DWORD rate = 44100, int mode = BE_MP3_MODE_STEREO, DWORD kbps = 256) {
  BE_CONFIG c{};
  c.kind = BE_CONFIG_LAME;
  c.recordVersion = BE_CONFIG_LAME_VERSION;
  c.recordSize = sizeof(BE_CONFIG);
  c.sampleRate = rate;
  c.mode = mode;
  c.bitRate = kbps;
  c.preset = LQP_CBR;
  c.mpegVersion = BE_MPEG1;
  c.original = 1;
  c.writeVbrHeader = 1;
  c.noBitReservoir = 1;
  return c;
}

// Keeps a stream open for one scope, so it is closed even when an ASSERT leaves the test early.
// Handle 0 means nothing was opened. It must not be copied, since both copies would close the same
// handle.
struct Open {
  DWORD samples = 0, size = 0;
  HBE_STREAM stream = 0;
  BE_ERR result;  // after the fields it fills, which are set up first
  explicit Open(const BE_CONFIG& c) : result(beInitStream(&c, &samples, &size, &stream)) {}
  ~Open() {
    if (stream) beCloseStream(stream);
  }
};

TEST(EncoderLayer, ConfigurationsItCannotUseHaveTheirCodes) {
  struct Case {
    const char* name;
    std::function<void(BE_CONFIG&)> change;
    BE_ERR result;
  };
  const Case cases[] = {
      {"another kind", [](BE_CONFIG& c) { c.kind = 0; }, BE_ERR_INVALID_FORMAT},
      {"record version", [](BE_CONFIG& c) { c.recordVersion = 2; },
       BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"record size", [](BE_CONFIG& c) { c.recordSize = 330; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"sample rate 0", [](BE_CONFIG& c) { c.sampleRate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"mode 4", [](BE_CONFIG& c) { c.mode = 4; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"no such CBR rate", [](BE_CONFIG& c) { c.bitRate = 100; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"MPEG-2 rate on MPEG-1", [](BE_CONFIG& c) { c.bitRate = 144; },
       BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"preset 13", [](BE_CONFIG& c) { c.preset = 13; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"resample to 44000", [](BE_CONFIG& c) { c.resampleRate = 44000; },
       BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"22.05 kHz at an MPEG-2 rate",
       [](BE_CONFIG& c) {
         // The bit rate comes down too, because MPEG-2 Layer III stops at 160 kbit/s, below the
         // default 256. mpegVersion still says BE_MPEG1, and the open is expected to succeed all
         // the same.
         c.sampleRate = c.resampleRate = 22050;
         c.bitRate = 64;
       },
       BE_ERR_SUCCESSFUL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BE_CONFIG config = cbr();
    c.change(config);
    const Open o(config);
    EXPECT_EQ(o.result, c.result);
    // A handle is given exactly when the call succeeds.
    EXPECT_EQ(o.stream != 0, c.result == BE_ERR_SUCCESSFUL);
  }
  DWORD s, b;
  HBE_STREAM h;
  // No configuration at all gets the code of an unknown kind, not that of a bad parameter.
  EXPECT_EQ(beInitStream(nullptr, &s, &b, &h), BE_ERR_INVALID_FORMAT);
}

TEST(EncoderLayer, BlocksAreOneFrameAChannelAndTheBufferHoldsTheirOutput) {
  const Open stereo(cbr()), mono(cbr(44100, BE_MP3_MODE_MONO));
  ASSERT_EQ(stereo.result, BE_ERR_SUCCESSFUL);
  // The count covers both channels: 2 * 1152 samples in stereo, 1152 in mono.
  EXPECT_EQ(stereo.samples, 2304u);
  EXPECT_EQ(mono.samples, 1152u);
  // The same buffer also takes the flush, for which LAME asks for at least 7200 bytes.
  EXPECT_GE(stereo.size, 7200u);

  // Full-scale noise is the most an encoder is asked to hold.
  std::vector<int16_t> in(stereo.samples);
  uint32_t x = 1;
  // A generator with a fixed seed, so each run encodes the same noise. The upper 16 bits become
  // the sample.
  for (auto& v : in) v = int16_t((x = x * 1664525u + 1013904223u) >> 16);
  std::vector<BYTE> out(stereo.size);
  DWORD got = 0, all = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(beEncodeChunk(stereo.stream, stereo.samples, in.data(), out.data(), &got),
              BE_ERR_SUCCESSFUL);
    all += got;
  }
  ASSERT_EQ(beDeinitStream(stereo.stream, out.data(), &got), BE_ERR_SUCCESSFUL);
  all += got;
  // 50 blocks at 256 kbit/s, give or take the frames still in the encoder.
  EXPECT_NEAR(double(all), 50 * 1152 * 256000.0 / 8 / 44100, 4 * 836);

  // A block larger than promised could overrun the buffer, an odd count splits a frame.
  const Open o(cbr());
  std::vector<int16_t> big(o.samples + 2);
  // 2306 samples are still whole stereo frames, so only the size can be the reason for the
  // refusal. The 3 below is small enough and fails for being odd.
  EXPECT_EQ(beEncodeChunk(o.stream, o.samples + 2, big.data(), out.data(), &got),
            BE_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(beEncodeChunk(o.stream, 3, big.data(), out.data(), &got),
            BE_ERR_INVALID_FORMAT_PARAMETERS);
}

TEST(EncoderLayer, HandlesAreValidFromOpenToClose) {
  std::vector<BYTE> out(16384);
  int16_t pcm[4] = {};
  DWORD got = 0;
  HBE_STREAM closed = 0;
  {
    const Open o(cbr());
    closed = o.stream;
  }
  const Open reused(cbr());  // may take the same slot
  // A handle value must differ even when its slot is used again, or an old handle would reach the
  // new stream. This is an ASSERT because the loop below would otherwise close `reused`.
  ASSERT_NE(reused.stream, closed);
  for (HBE_STREAM h : {HBE_STREAM{0}, closed, HBE_STREAM{0xFFFFFFFF}}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(beEncodeChunk(h, 4, pcm, out.data(), &got), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(beDeinitStream(h, out.data(), &got), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(beCloseStream(h), BE_ERR_INVALID_HANDLE);
  }
  // After the flush a stream takes no more samples, and closes once.
  ASSERT_EQ(beDeinitStream(reused.stream, out.data(), &got), BE_ERR_SUCCESSFUL);
  // The flushed stream refuses samples but keeps its slot until it is closed, which the count
  // below depends on.
  EXPECT_EQ(beEncodeChunk(reused.stream, 4, pcm, out.data(), &got), BE_ERR_INVALID_HANDLE);

  std::vector<HBE_STREAM> held;
  BE_ERR last = BE_ERR_SUCCESSFUL;
  // The size bound ends the loop even if the limit were never reported.
  while (last == BE_ERR_SUCCESSFUL && held.size() <= size_t(BE_MAX_STREAMS)) {
    DWORD s, b;
    HBE_STREAM h = 0;
    const BE_CONFIG c = cbr();
    last = beInitStream(&c, &s, &b, &h);
    if (h) held.push_back(h);
  }
  EXPECT_EQ(last, BE_ERR_NO_MORE_HANDLES);
  EXPECT_EQ(held.size() + 1, size_t(BE_MAX_STREAMS)) << "one is the reused stream";
  for (HBE_STREAM h : held) EXPECT_EQ(beCloseStream(h), BE_ERR_SUCCESSFUL);
}

TEST(EncoderLayer, TheLengthFrameReplacesThePlaceholderAtTheStart) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.mp3");
  const Open o(cbr());
  std::vector<BYTE> out(o.size);
  DWORD got = 0;
  EXPECT_EQ(beGetVBRHeader(o.stream, out.data(), &got), BE_ERR_INVALID_FORMAT_PARAMETERS)
      << "the counts are not known before the flush";
  // An ID3v2 header is 10 bytes and its last byte here gives a body of 5, so audio starts at
  // offset 15. The length is passed because the literal contains zero bytes.
  QByteArray file("ID3\3\0\0\0\0\0\5abcde", 15);  // a small tag the frame must go after
  std::vector<int16_t> pcm(o.samples, 1000);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(beEncodeChunk(o.stream, o.samples, pcm.data(), out.data(), &got), 0u);
    file.append(reinterpret_cast<const char*>(out.data()), got);
  }
  ASSERT_EQ(beDeinitStream(o.stream, out.data(), &got), 0u);
  file.append(reinterpret_cast<const char*>(out.data()), got);
  ASSERT_GE(file.size(), 15 + 836);

  DWORD tiny = 10;
  // The last argument is the capacity going in and the size needed coming out, even on this
  // failure.
  EXPECT_EQ(beGetVBRHeader(o.stream, out.data(), &tiny), BE_ERR_BUFFER_TOO_SMALL);
  DWORD size = DWORD(out.size());
  ASSERT_EQ(beGetVBRHeader(o.stream, out.data(), &size), BE_ERR_SUCCESSFUL);
  EXPECT_EQ(size, tiny) << "the size needed was reported";
  const QByteArray frame(reinterpret_cast<const char*>(out.data()), size);
  EXPECT_TRUE(frame.contains("Info") && frame.contains("LAME"));
  EXPECT_FALSE(file.mid(15, size).contains("Info")) << "only a placeholder so far";

  {
    // The scope closes the file, so all of it is on disk before the encoder opens it by path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
  }
  ASSERT_EQ(beWriteVBRHeader(o.stream, QFile::encodeName(path).constData()), BE_ERR_SUCCESSFUL);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray patched = f.readAll();
  // Three slices cover the whole file: the tag unchanged, the new frame in place of the
  // placeholder, and the audio behind it unmoved.
  EXPECT_EQ(patched.left(15), file.left(15));
  EXPECT_EQ(patched.mid(15, size), frame);
  EXPECT_EQ(patched.mid(15 + size), file.mid(15 + size));
  EXPECT_EQ(beWriteVBRHeader(o.stream, QFile::encodeName(dir.filePath("none")).constData()),
            BE_ERR_INVALID_FORMAT_PARAMETERS);
}

TEST(EncoderLayer, VersionNamesTheEngine) {
  BE_VERSION v{};
  ASSERT_EQ(beVersion(&v), BE_ERR_SUCCESSFUL);
  EXPECT_EQ(v.majorVersion, 3);
  // homePage is read as a C string, so it has to be zero-terminated.
  EXPECT_NE(std::string(v.homePage).find("lame"), std::string::npos);
  EXPECT_EQ(beVersion(nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
}

}  // namespace
