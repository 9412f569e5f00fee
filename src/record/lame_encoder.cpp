/*
 * Converts a WAV file to MP3 block by block: cWavReader fills a buffer, the library encodes it
 * into cMp3Writer's buffer, and the writer puts that in the file. Opening the stream yields the
 * block and buffer sizes, so it must come before the reader and writer are set up. After the last
 * block the encoder is flushed, the frame at the start is rewritten, and only then is the file
 * closed. A cancel discards the output instead.
 */
#include "record/lame_encoder.h"

#include <sys/stat.h>

#include <cstring>

#include "common/input_file.h"
#include "record/encoder_error.h"
#include "record/mp3_writer.h"
#include "record/wav_reader.h"

namespace quorvel::record {
namespace {

const QString kInit = QStringLiteral("lameInit");
const QString kConvert = QStringLiteral("lameConvert");
const QString kClose = QStringLiteral("lameClose");

void check(BE_ERR result, const QString& source) {
  if (result != BE_ERR_SUCCESSFUL) throw lameError(result, source);
}

// With followLinks a dangling link counts as absent, which suits an input that must be readable.
// Without it the link itself counts, so an output name already taken by a dangling link is
// refused.
bool entryExists(const QString& name, bool followLinks) {
  if (name.isEmpty()) return false;
  struct stat st {};
  const QByteArray local = localFileName(name);
  return (followLinks ? stat(local.constData(), &st) : lstat(local.constData(), &st)) == 0;
}

}  // namespace

cLameEncoderVersion::cLameEncoderVersion() {
  BE_VERSION v{};
  // If the library gives no version, the record stays zeroed and the date null.
  if (beVersion(&v) == BE_ERR_SUCCESSFUL) *this = cLameEncoderVersion(v);
}

cLameEncoderVersion::cLameEncoderVersion(const BE_VERSION& record) : record_(record) {
  releaseDate_ = QDate(record.year, record.month, record.day);
  if (!releaseDate_.isValid()) releaseDate_ = QDate();
  // The length is bounded by the array, since the text may fill it without a terminating zero.
  homePage_ = QString::fromLatin1(record.homePage,
                                  qsizetype(strnlen(record.homePage, sizeof record.homePage)));
}

cLameEncoder::cLameEncoder() {
  config_.kind = BE_CONFIG_LAME;
  config_.recordVersion = BE_CONFIG_LAME_VERSION;
  config_.recordSize = sizeof(BE_CONFIG);
  config_.sampleRate = 44100;
  config_.resampleRate = 0;
  config_.mode = BE_MP3_MODE_JSTEREO;
  config_.bitRate = 128;
  config_.maxBitRate = 0;
  config_.preset = LQP_R3MIX;
  config_.mpegVersion = BE_MPEG1;
  config_.original = 1;
  config_.writeVbrHeader = 1;
  config_.noBitReservoir = 1;
}

cLameEncoder::~cLameEncoder() {
  if (stream_) beCloseStream(stream_);
}

void cLameEncoder::setWavFile(const QString& name) {
  if (entryExists(name, true)) wavFile_ = name;
}

void cLameEncoder::setMp3File(const QString& name) {
  if (!entryExists(name, false)) mp3File_ = name;
}

cLameEncoderVersion& cLameEncoder::Version() {
  if (!version_) version_ = std::make_unique<cLameEncoderVersion>();
  return *version_;
}

void cLameEncoder::openStream() {
  // Encode() may be called again on the same object, and a stream still open from before would
  // otherwise be lost when its handle is overwritten.
  closeStream();
  const BE_ERR result = beInitStream(&config_, &samplesPerBlock_, &bufferSize_, &stream_);
  if (result != BE_ERR_SUCCESSFUL) {
    stream_ = 0;
    samplesPerBlock_ = bufferSize_ = 0;
    throw lameError(result, kInit);
  }
}

void cLameEncoder::closeStream() {
  if (!stream_) return;
  const HBE_STREAM stream = stream_;
  // The handle is forgotten before the close is checked. If the close fails and throws, neither
  // the destructor nor a later call closes the same stream twice.
  stream_ = 0;
  samplesPerBlock_ = bufferSize_ = 0;
  check(beCloseStream(stream), kClose);
}

void cLameEncoder::Encode() {
  // Outside the try block, so a failure to open keeps its own source and is not renamed to
  // lameConvert.
  openStream();
  if (!stream_) throw EncodeError(kLameErrorBase + 1, kConvert, "Lame engine not initialised");

  auto reader = std::make_unique<cWavReader>();
  auto writer = std::make_unique<cMp3Writer>();
  try {
    // The library counts samples of both channels and the reader counts frames, so a block of 2304
    // samples is read as 1152 frames.
    reader->setReadBufferSize(long(samplesPerBlock_ / 2));
    reader->setFilename(wavFile_);
    writer->setBufferSize(long(bufferSize_));
    writer->setFilename(mp3File_);

    const int64_t total = 2 * int64_t(reader->AudioLength());
    int64_t done = 0;
    bool cancel = false, more = true;
    while (more && !cancel) {
      more = reader->Read();
      const long frames = reader->ReadSize();
      // An empty read encodes nothing; continue goes back to the loop condition, which ends the
      // loop when more is false.
      if (frames <= 0) continue;
      DWORD bytes = 0;
      // The read buffer holds little-endian 16-bit samples, as the machine does.
      check(beEncodeChunk(stream_, DWORD(2 * frames),
                          reinterpret_cast<const int16_t*>(reader->ReadBufferPtr()),
                          writer->BufferPointer(), &bytes),
            kConvert);
      writer->WriteBufferToFile(long(bytes));
      done += 2 * int64_t(frames);
      // The listener sets cancel through the reference, and the loop sees it before the next read.
      // A cancel raised on the last block still discards the file.
      if (Progress) Progress(done, total, cancel);
    }

    if (cancel) {
      writer->Discard();
    } else {
      DWORD bytes = 0;
      // The encoder may still hold audio from earlier blocks; these last bytes must be in the file
      // before the start is rewritten.
      check(beDeinitStream(stream_, writer->BufferPointer(), &bytes), kConvert);
      writer->WriteBufferToFile(long(bytes));
      // The frame at the start now gets the real length, so players know it exactly.
      DWORD tag = DWORD(writer->BufferSize());
      // The tag goes in as the room in the buffer and comes back as the bytes to write; zero means
      // there is no header to put in.
      check(beGetVBRHeader(stream_, writer->BufferPointer(), &tag), kConvert);
      if (tag) writer->WriteBufferAtStart(long(tag));
      if (Progress) Progress(total, total, cancel);
      writer->CloseFile();
    }
    reader.reset();
    writer.reset();
    closeStream();
  } catch (const EncodeError& e) {
    reader.reset();
    writer.reset();  // drops the unfinished MP3
    // A second failure while closing is swallowed, so the caller gets the error that stopped the
    // conversion.
    try {
      closeStream();
    } catch (const EncodeError&) {
    }
    throw e.withSource(kConvert);
  }
}

}  // namespace quorvel::record
