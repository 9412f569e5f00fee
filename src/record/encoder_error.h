#pragma once
// The numbered errors the encoder classes raise: a number, a source ("<program>.<name>")
// and a text, as people and the callers of Encode see them.
#include <QString>
#include <stdexcept>

namespace quorvel::record {

// The bases the numbers are built on.
inline constexpr long kLameErrorBase = 29770;    // cLameEncoder: + the library's result code
inline constexpr long kWriterErrorBase = 29870;  // cMp3Writer
inline constexpr long kReaderErrorBase = 29670;  // cWavReader

class EncodeError : public std::runtime_error {
 public:
  // `sourceName` without the program's name: "lameInit", "cWavePlayer" …
  EncodeError(long number, const QString& sourceName, QString description, QString detail = {});

  long Number;
  QString Source;       // "<executable>.<sourceName>"
  QString Description;  // the text of the error table, exactly; may be empty
  // What the system said, when it said something (the errno text of a failed write); not
  // part of the error's identity, only for the message a person reads.
  QString Detail;

  // The same error raised again from another source.
  EncodeError withSource(const QString& sourceName) const;
};

// The program's executable name, as the sources begin.
QString executableName();

// The error for a nonzero result code of the encoder library.
EncodeError lameError(unsigned long code, const QString& sourceName);

}  // namespace quorvel::record
