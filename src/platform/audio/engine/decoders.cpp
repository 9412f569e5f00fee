// File decoders: MP3 through libmpg123, WAV and other PCM formats through libsndfile,
// from a file or from memory, delivered as 44100 Hz stereo float.
#include <mpg123.h>
#include <sndfile.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "platform/audio/dsp/resampler.h"
#include "platform/audio/engine/engine.h"

namespace quorvel::audio {
namespace {

// Bytes of a file or of a memory block, with the window given by offset/length.
class ByteSource {
 public:
  ~ByteSource() {
    if (f_) std::fclose(f_);
  }
  bool openFile(const std::string& path, QWORD offset, QWORD length) {
    // A FIFO would keep the open waiting for a writer, a device would never end.
    const int fd = openRegularDescriptor(path.c_str());
    if (fd < 0) return false;
    f_ = ::fdopen(fd, "rb");
    // Until fdopen succeeds the descriptor has no other owner, so it is closed by hand; afterwards
    // fclose in the destructor closes it.
    if (!f_) {
      ::close(fd);
      return false;
    }
    // The decoders read a frame at a time; the MP3 length scan reads every frame of the file,
    // which in stdio's 4 KB blocks is a system call per few frames.
    buffer_.resize(64 * 1024);
    // The buffer has to be set before any other operation on the stream, hence before the seek
    // that measures the file.
    std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
    std::fseek(f_, 0, SEEK_END);
    const long total = std::ftell(f_);
    if (total < 0) return false;
    // An offset past the end is moved back to it, and a length of 0 means up to the end. For a
    // file of 1000 bytes, offset 200 with length 0 or 5000 gives a window of 800 bytes; offset
    // 1500 gives an empty window, which openFileSource refuses.
    base_ = std::min<QWORD>(offset, static_cast<QWORD>(total));
    size_ = static_cast<QWORD>(total) - base_;
    if (length) size_ = std::min(size_, length);
    return std::fseek(f_, static_cast<long>(base_), SEEK_SET) == 0;
  }
  void openMemory(const void* data, QWORD offset, QWORD length) {
    // Nothing here can check the size of the block: the caller must have offset + length readable
    // bytes.
    const auto* p = static_cast<const uint8_t*>(data) + offset;
    mem_.assign(p, p + length);  // the caller's block need not outlive the stream
    size_ = length;
  }
  int64_t size() const { return static_cast<int64_t>(size_); }
  int64_t tell() const { return pos_; }
  // Positions count from the start of the window: in a window of 800 bytes, -128 from the end is
  // 672. A target before the start returns -1 and moves nothing. One past the end is kept in pos_,
  // where read returns 0, while the file itself is held at the end of the window.
  int64_t seek(int64_t off, int whence) {
    int64_t np = whence == SEEK_SET ? off : whence == SEEK_CUR ? pos_ + off : size() + off;
    if (np < 0) return -1;
    pos_ = np;
    if (f_)
      std::fseek(f_, static_cast<long>(base_ + static_cast<QWORD>(std::min(np, size()))), SEEK_SET);
    return pos_;
  }
  int64_t read(void* dst, int64_t n) {
    if (pos_ >= size() || n <= 0) return 0;
    // Cuts the request to the window, so bytes of the file that follow it are not delivered.
    n = std::min(n, size() - pos_);
    size_t got;
    if (f_) {
      // Reads from wherever the stream stands, which works because seek and read move the stream
      // and pos_ together.
      got = std::fread(dst, 1, static_cast<size_t>(n), f_);
    } else {
      std::memcpy(dst, mem_.data() + pos_, static_cast<size_t>(n));
      got = static_cast<size_t>(n);
    }
    pos_ += static_cast<int64_t>(got);
    return static_cast<int64_t>(got);
  }

 private:
  std::vector<char> buffer_;  // stdio's, so declared before the FILE closed with it
  FILE* f_ = nullptr;
  std::vector<uint8_t> mem_;
  QWORD base_ = 0;
  QWORD size_ = 0;
  int64_t pos_ = 0;
};

// Native-rate stereo float decoder; the resampling wrapper turns it into a Source.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Returning fewer frames than asked for means the end was reached; FileSource takes 0 as the end
  // of the input.
  virtual size_t read(float* out, size_t frames) = 0;  // stereo frames
  virtual bool seek(int64_t frame) = 0;
  virtual int64_t length() const = 0;
  virtual long rate() const = 0;
  virtual DWORD ctype() const = 0;
  virtual DWORD chans() const = 0;
};

// ---- libsndfile ----------------------------------------------------------------------
sf_count_t vLen(void* u) {
  return static_cast<ByteSource*>(u)->size();
}
sf_count_t vSeek(sf_count_t off, int whence, void* u) {
  return static_cast<ByteSource*>(u)->seek(off, whence);
}
sf_count_t vRead(void* p, sf_count_t n, void* u) {
  return static_cast<ByteSource*>(u)->read(p, n);
}
// Fills the write slot of libsndfile's callback table. The file is opened for reading only, so it
// accepts no bytes.
sf_count_t vWrite(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t vTell(void* u) {
  return static_cast<ByteSource*>(u)->tell();
}

class SndDecoder final : public Decoder {
 public:
  explicit SndDecoder(std::unique_ptr<ByteSource> b) : bytes_(std::move(b)) {}
  // sf_close runs before the members are destroyed, so the byte source is still there if
  // libsndfile calls back while closing.
  ~SndDecoder() override {
    if (sf_) sf_close(sf_);
  }
  bool open() {
    SF_VIRTUAL_IO io{vLen, vSeek, vRead, vWrite, vTell};
    sf_ = sf_open_virtual(&io, SFM_READ, &info_, bytes_.get());
    // The limits on the rate also bound the ratio handed to the resampler, from about 0.02 to
    // about 8.7 input frames per output frame. A handle that is open but refused is closed by the
    // destructor.
    if (!sf_ || info_.channels < 1 || info_.samplerate < 1000 || info_.samplerate > 384000)
      return false;
    // MPEG goes to our own mpg123 decoder (gapless, exact length, exact seeks).
    const int sub = info_.format & SF_FORMAT_SUBMASK;
    if ((info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || sub == SF_FORMAT_MPEG_LAYER_I ||
        sub == SF_FORMAT_MPEG_LAYER_II || sub == SF_FORMAT_MPEG_LAYER_III)
      return false;
    sf_command(sf_, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_FALSE);
    return true;
  }
  size_t read(float* out, size_t frames) override {
    const int ch = info_.channels;
    // Stereo goes straight into the caller's buffer; other layouts are read into tmp_ and
    // converted below.
    if (ch == 2)
      return static_cast<size_t>(
          std::max<sf_count_t>(0, sf_readf_float(sf_, out, static_cast<sf_count_t>(frames))));
    tmp_.resize(frames * static_cast<size_t>(ch));
    const sf_count_t got =
        std::max<sf_count_t>(0, sf_readf_float(sf_, tmp_.data(), static_cast<sf_count_t>(frames)));
    for (sf_count_t i = 0; i < got; ++i) {
      const float* f = tmp_.data() + i * ch;
      out[2 * i] = f[0];
      // Mono is copied to both sides. With more than two channels the first two are kept and the
      // rest are dropped.
      out[2 * i + 1] = ch == 1 ? f[0] : f[1];
    }
    return static_cast<size_t>(got);
  }
  bool seek(int64_t frame) override { return sf_seek(sf_, frame, SEEK_SET) >= 0; }
  int64_t length() const override { return info_.frames; }
  long rate() const override { return info_.samplerate; }
  DWORD chans() const override { return static_cast<DWORD>(info_.channels); }
  DWORD ctype() const override {
    const int major = info_.format & SF_FORMAT_TYPEMASK;
    const int sub = info_.format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64) {
      return (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE) ? BASS_CTYPE_STREAM_WAV_FLOAT
                                                                 : BASS_CTYPE_STREAM_WAV_PCM;
    }
    return BASS_CTYPE_STREAM;
  }

 private:
  std::unique_ptr<ByteSource> bytes_;
  SF_INFO info_{};
  SNDFILE* sf_ = nullptr;
  std::vector<float> tmp_;
};

// ---- libmpg123 -----------------------------------------------------------------------
mpg123_ssize_t mRead(void* u, void* buf, size_t n) {
  return static_cast<mpg123_ssize_t>(
      static_cast<ByteSource*>(u)->read(buf, static_cast<int64_t>(n)));
}
off_t mSeek(void* u, off_t off, int whence) {
  return static_cast<off_t>(static_cast<ByteSource*>(u)->seek(off, whence));
}

class Mp3Decoder final : public Decoder {
 public:
  explicit Mp3Decoder(std::unique_ptr<ByteSource> b) : bytes_(std::move(b)) {}
  ~Mp3Decoder() override {
    if (mh_) {
      // The handle is closed and deleted while bytes_ still exists, since members are destroyed
      // after this body.
      mpg123_close(mh_);
      mpg123_delete(mh_);
    }
  }
  bool open() {
    // A function-local static is initialised once, even when several threads open files together;
    // later opens reuse the result.
    static const int init = mpg123_init();
    if (init != MPG123_OK) return false;
    int err = 0;
    mh_ = mpg123_new(nullptr, &err);
    if (!mh_) return false;
    mpg123_param(mh_, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
    // Layer III frames borrow data from the frames before them, so after a seek the decoder starts
    // a few frames early to have that data when it reaches the target.
    mpg123_param(mh_, MPG123_PREFRAMES, 8, 0);
    mpg123_param(mh_, MPG123_RESYNC_LIMIT, 4096, 0);
    // Clears the list of output formats; the loop then allows only float, at each rate the library
    // supports. The file keeps its own rate, and conversion is left to FileSource.
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t n = 0;
    mpg123_rates(&rates, &n);
    for (size_t i = 0; i < n; ++i)
      mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // The reader callbacks must be in place before the handle is opened, because opening already
    // reads through them.
    if (mpg123_replace_reader_handle(mh_, mRead, mSeek, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(mh_, bytes_.get()) != MPG123_OK) return false;
    int enc = 0;
    if (mpg123_getformat(mh_, &rate_, &chans_, &enc) != MPG123_OK) return false;
    if (enc != MPG123_ENC_FLOAT_32 || chans_ < 1 || chans_ > 2) return false;
    // Walks the whole file, so that the length below is counted and not estimated from the bit
    // rate. This is the scan for which ByteSource uses a large buffer.
    if (mpg123_scan(mh_) != MPG123_OK) return false;
    length_ = mpg123_length(mh_);
    if (length_ <= 0) return false;
    // Back to the first frame, so that the first read starts at the beginning.
    return mpg123_seek(mh_, 0, SEEK_SET) >= 0;
  }
  size_t read(float* out, size_t frames) override {
    size_t got = 0;
    while (got < frames && !done_) {
      const size_t want = frames - got;
      size_t bytes = 0;
      int r;
      if (chans_ == 2) {
        // A stereo frame is 8 bytes, two floats, hence the factor here and in the count below.
        // Mono uses 4 and goes through tmp_ so that each sample can be written twice.
        r = mpg123_read(mh_, reinterpret_cast<unsigned char*>(out + 2 * got), want * 8, &bytes);
        got += bytes / 8;
      } else {
        tmp_.resize(want);
        r = mpg123_read(mh_, reinterpret_cast<unsigned char*>(tmp_.data()), want * 4, &bytes);
        for (size_t i = 0; i < bytes / 4; ++i)
          out[2 * (got + i)] = out[2 * (got + i) + 1] = tmp_[i];
        got += bytes / 4;
      }
      // What was decoded before the change is already counted in got, so the loop goes on behind
      // it with the new channel count.
      if (r == MPG123_NEW_FORMAT) {
        // Mono and stereo frames may alternate; a change of rate ends the stream here.
        long rate = 0;
        int ch = 0, enc = 0;
        mpg123_getformat(mh_, &rate, &ch, &enc);
        // FileSource fixed its resampling ratio from the first rate, so sound at another rate
        // would play at the wrong speed.
        if (rate != rate_ || enc != MPG123_ENC_FLOAT_32 || ch < 1 || ch > 2) {
          done_ = true;
          break;
        }
        chans_ = ch;
        continue;
      }
      if (r != MPG123_OK) done_ = true;  // end, or a truncated/broken tail
    }
    return got;
  }
  bool seek(int64_t frame) override {
    // The end is remembered until a seek; without this reset, rewinding after the end would give
    // no sound.
    done_ = false;
    return mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET) >= 0;
  }
  int64_t length() const override { return length_; }
  long rate() const override { return rate_; }
  DWORD chans() const override { return static_cast<DWORD>(chans_); }
  DWORD ctype() const override { return BASS_CTYPE_STREAM_MP3; }

 private:
  std::unique_ptr<ByteSource> bytes_;
  mpg123_handle* mh_ = nullptr;
  long rate_ = 0;
  int chans_ = 0;
  int64_t length_ = 0;
  bool done_ = false;
  std::vector<float> tmp_;
};

// ---- the Source: positions at 44100 Hz, band-limited resampling when the file differs ----
class FileSource final : public Source {
 public:
  explicit FileSource(std::unique_ptr<Decoder> d) : dec_(std::move(d)) {
    // The number of file frames per output frame. A file at 22050 Hz has a step of 0.5, so 1000 of
    // its frames make 2000 output frames.
    step_ = static_cast<double>(dec_->rate()) / kRate;
    const double len = static_cast<double>(dec_->length());
    // At the engine's own rate the length is copied as it is, without a trip through floating
    // point.
    length_ = dec_->rate() == static_cast<long>(kRate)
                  ? dec_->length()
                  : static_cast<int64_t>(std::floor(len / step_));
    if (step_ != 1.0) rs_.setRatio(step_);
  }
  size_t read(float* out, size_t frames, SyncSink&) override {
    // Reads stop at length_ even if the decoder could give more, so the position never passes the
    // reported length. With length 1000 and position 900, a request for 512 frames is cut to 100.
    frames =
        static_cast<size_t>(std::clamp<int64_t>(length_ - pos_, 0, static_cast<int64_t>(frames)));
    const size_t got = step_ == 1.0 ? dec_->read(out, frames) : resampled(out, frames);
    pos_ += static_cast<int64_t>(got);
    return got;
  }
  int64_t lengthFrames() const override { return length_; }
  int64_t positionFrames() const override { return pos_; }
  bool seekFrames(int64_t frame) override {
    // The end itself is a valid target; a read from there returns 0.
    if (frame < 0 || frame > length_) return false;
    if (step_ == 1.0) {
      if (!dec_->seek(frame)) return false;
    } else {
      // Output frames are turned into file frames and rounded down: for a 48000 Hz file, frame
      // 44101 maps to 48001.09 and the decoder goes to 48001.
      if (!dec_->seek(static_cast<int64_t>(std::floor(static_cast<double>(frame) * step_))))
        return false;
      // The resampler still holds input from the old place, which would sound after the jump. The
      // two flags must go with it, or a seek back from the end would read nothing more.
      rs_.clear();
      eof_ = false;
      tailFlushed_ = false;
    }
    // Set only after the decoder has accepted the seek, so a failed one leaves the position as it
    // was.
    pos_ = frame;
    return true;
  }
  DWORD ctype() const override { return dec_->ctype(); }
  DWORD origFreq() const override { return static_cast<DWORD>(dec_->rate()); }
  DWORD origChans() const override { return dec_->chans(); }

 private:
  // Files at another rate (48 kHz backings, 22 kHz samples) go through the same
  // band-limited resampler as key changes: a linear one folds the top octave back down.
  size_t resampled(float* out, size_t frames) {
    size_t got = 0;
    while (got < frames) {
      // Takes what the resampler can make from the input it holds before more is decoded; input
      // left over from one call serves the next.
      got += rs_.produce(out + 2 * got, frames - got);
      if (got >= frames) break;
      if (eof_) {
        // The tail is flushed once. When it has been drained too, the loop ends with a short
        // count, which tells the caller that the stream is over.
        if (tailFlushed_) break;
        // The resampler keeps back input until later frames arrive. At the end none will, so the
        // flush lets it give out the last stretch.
        rs_.flushTail();
        tailFlushed_ = true;
        continue;
      }
      const size_t n = dec_->read(nat_.data(), nat_.size() / 2);
      if (n == 0) {
        eof_ = true;
        continue;
      }
      rs_.put(nat_.data(), n);
    }
    return got;
  }

  std::unique_ptr<Decoder> dec_;
  std::vector<float> nat_ = std::vector<float>(2 * 2048);
  double step_ = 1.0;
  int64_t length_ = 0;
  int64_t pos_ = 0;
  dsp::VariableResampler rs_;
  bool eof_ = false;
  bool tailFlushed_ = false;
};

}  // namespace

// FileSource is local to this source file, so code elsewhere needs this function to recognise one.
bool isFileSource(const Source& s) {
  return dynamic_cast<const FileSource*>(&s) != nullptr;
}

std::string pathFromArg(const void* file, DWORD flags) {
  if (!file) return {};
  // Wide names carry bytes that are not UTF-8 as escapes; they go back to those bytes.
  if (flags & BASS_UNICODE) return localFileNameFromWide(static_cast<const wchar_t*>(file));
  return static_cast<const char*>(file);
}

std::unique_ptr<Source> openFileSource(bool mem, const void* file, QWORD offset, QWORD length,
                                       DWORD flags, std::string* name, int* error) {
  // Opens the bytes from scratch on each call. The decoder takes ownership of them, so a second
  // attempt with the other library needs a new source.
  auto makeBytes = [&]() -> std::unique_ptr<ByteSource> {
    auto b = std::make_unique<ByteSource>();
    if (mem) {
      b->openMemory(file, offset, length);
      return b;
    }
    const std::string path = pathFromArg(file, flags);
    if (path.empty() || !b->openFile(path, offset, length)) return nullptr;
    return b;
  };
  // A null argument is an open error in both modes; an empty memory block is a format error, as an
  // empty file is further down.
  if (!file || (mem && length == 0)) {
    *error = mem ? BASS_ERROR_FILEFORM : BASS_ERROR_FILEOPEN;
    if (!file) *error = BASS_ERROR_FILEOPEN;
    return nullptr;
  }
  // The name is filled in before the file is opened, so the caller has it even when opening fails.
  if (!mem && name) *name = pathFromArg(file, flags);
  auto bytes = makeBytes();
  if (!bytes) {
    *error = BASS_ERROR_FILEOPEN;
    return nullptr;
  }
  if (bytes->size() == 0) {
    *error = BASS_ERROR_FILEFORM;
    return nullptr;
  }
  // Containers libsndfile reads (WAV, RF64, AIFF, FLAC, Ogg, AU, CAF) go to libsndfile;
  // everything else to mpg123. libsndfile is never asked to guess at MPEG data: its own
  // MPEG path is not the gapless, exact-seek decoder we want, and it is fragile on junk.
  unsigned char head[4] = {0, 0, 0, 0};
  const int64_t got = bytes->read(head, 4);
  // The signature bytes belong to the stream, so the decoder must find the position back at the
  // start.
  bytes->seek(0, SEEK_SET);
  // An input shorter than four bytes matches nothing and is tried as MPEG.
  const auto magic = [&](const char* m) { return got == 4 && std::memcmp(head, m, 4) == 0; };
  const bool container = magic("RIFF") || magic("RIFX") || magic("RF64") || magic("FORM") ||
                         magic("fLaC") || magic("OggS") || magic(".snd") || magic("caff");
  bool looksMpeg = !container;
  if (magic("RIFF") || magic("RF64")) {
    // A WAV file whose data is MPEG (format tags 0x50, 0x55): decode it with mpg123 too.
    std::vector<unsigned char> h(512);
    h.resize(static_cast<size_t>(std::max<int64_t>(0, bytes->read(h.data(), 512))));
    bytes->seek(0, SEEK_SET);
    // Starts behind the 12 bytes of RIFF header and looks at every offset, so chunks before the
    // format chunk do not matter as long as it lies within the first 512 bytes. The bound keeps
    // both tag bytes inside the buffer. If it is not found, libsndfile gets the file.
    for (size_t i = 12; i + 10 <= h.size(); ++i) {
      if (std::memcmp(&h[i], "fmt ", 4) == 0) {
        // The tag is stored low byte first: the bytes 0x55 0x00 give 0x55, which sends the file to
        // mpg123.
        const unsigned tag = h[i + 8] | (h[i + 9] << 8);
        looksMpeg = tag == 0x50 || tag == 0x55;
        break;
      }
    }
  }
  if (!looksMpeg) {
    auto d = std::make_unique<SndDecoder>(std::move(bytes));
    if (d->open() && d->length() > 0) return std::make_unique<FileSource>(std::move(d));
    // The failed attempt consumed the byte source, so it is opened again and mpg123 gets its try
    // at a container libsndfile refused or found empty.
    bytes = makeBytes();
    if (!bytes) {
      *error = BASS_ERROR_FILEOPEN;
      return nullptr;
    }
  }
  {
    auto d = std::make_unique<Mp3Decoder>(std::move(bytes));
    // The last attempt: if mpg123 cannot open the data either, the caller gets
    // BASS_ERROR_FILEFORM.
    if (d->open()) return std::make_unique<FileSource>(std::move(d));
  }
  *error = BASS_ERROR_FILEFORM;
  return nullptr;
}

}  // namespace quorvel::audio
