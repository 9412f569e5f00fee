/*
 * Turns the audio library's last error code into a sentence for the user, and a channel's byte
 * length into whole seconds. The open-failure functions give a wrong file format its own wording
 * and pass other codes on to the general path, which appends the reason and the number. The code
 * is not handed in but read from the library, so call these right after the failed call, before
 * another library call can replace it.
 */
#include "song/stream_errors.h"

#include "midi/midi_adjust.h"

namespace quorvel::song {

namespace {

QString bassWords(int code) {
  switch (code) {
    case BASS_OK:
      return QStringLiteral("no error");
    case BASS_ERROR_MEM:
      return QStringLiteral("not enough memory");
    case BASS_ERROR_FILEOPEN:
      return QStringLiteral("the file cannot be opened");
    case BASS_ERROR_DRIVER:
    case BASS_ERROR_DEVICE:
      return QStringLiteral("no usable audio device");
    case BASS_ERROR_HANDLE:
      return QStringLiteral("no such stream");
    case BASS_ERROR_FORMAT:
      return QStringLiteral("a sample format the player does not handle");
    case BASS_ERROR_POSITION:
      return QStringLiteral("a position outside the song");
    case BASS_ERROR_INIT:
      return QStringLiteral("the audio layer is not started");
    case BASS_ERROR_ILLTYPE:
    case BASS_ERROR_ILLPARAM:
      return QStringLiteral("an invalid setting");
    case BASS_ERROR_NOTAVAIL:
      return QStringLiteral("not available");
    case BASS_ERROR_DECODE:
      return QStringLiteral("not a decoding stream");
    case BASS_ERROR_FILEFORM:
      return QStringLiteral("a file format the player does not read");
    case BASS_ERROR_ENDED:
      return QStringLiteral("the song has ended");
    case BASS_ERROR_WRITE:
      return QStringLiteral("the output could not be written");
    case BASS_ERROR_FILELIMIT:
      return QStringLiteral("more than a WAV file can hold");
    // Codes without words of their own stay identifiable, since bassError adds the number.
    default:
      return QStringLiteral("an unknown problem");
  }
}

}  // namespace

QString bassError() {
  const int code = BASS_ErrorGetCode();
  return QStringLiteral("%1 (BASS error %2)").arg(bassWords(code)).arg(code);
}

QString withBassReason(const QString& what) {
  // With no error recorded, `what` stands alone instead of ending in "no error (BASS error 0)".
  return BASS_ErrorGetCode() == BASS_OK ? what : what + QStringLiteral(": ") + bassError();
}

QString midiOpenFailure(const QString& path) {
  const int code = BASS_ErrorGetCode();
  if (code == BASS_ERROR_FILEFORM)
    return QStringLiteral("%1: not a MIDI file (BASS error %2)").arg(path).arg(code);
  // Code 2 for x.mid gives "x.mid: cannot be played: the file cannot be opened (BASS error 2)".
  return withBassReason(QStringLiteral("%1: cannot be played").arg(path));
}

QString audioOpenFailure(const QString& path) {
  const int code = BASS_ErrorGetCode();
  if (code == BASS_ERROR_FILEFORM)
    return QStringLiteral("%1: not a playable audio file: no audio frames found (BASS error %2)")
        .arg(path)
        .arg(code);
  return withBassReason(QStringLiteral("%1: not a playable audio file").arg(path));
}

std::optional<double> lengthSeconds(DWORD channel) {
  const QWORD bytes = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
  // All bits set is the library's failure value, not a length.
  if (bytes == ~QWORD{0}) return std::nullopt;
  const double seconds = BASS_ChannelBytes2Seconds(channel, bytes);
  // Written as a negation so that NaN is refused along with the negative failure value.
  if (!(seconds >= 0)) return std::nullopt;
  // 2.5 becomes 2 and 3.5 becomes 4; under half a second gives 0, which still counts as a length.
  return static_cast<double>(midi::roundHalfEven(seconds));
}

}  // namespace quorvel::song
