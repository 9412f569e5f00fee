/*
 * Builds the numbered errors that the encoder classes throw, and maps the library's result codes
 * to their texts. An error passed up to another caller is rebuilt under that caller's source name.
 */
#include "record/encoder_error.h"

#include <errno.h>

namespace quorvel::record {

// The base class is initialised first, so description is still whole when what() is composed from
// it; the move into the member comes later.
EncodeError::EncodeError(long number, const QString& sourceName, QString description,
                         QString detail)
    : std::runtime_error((QString::number(number) + QLatin1Char(' ') + description).toStdString()),
      Number(number),
      Source(executableName() + QLatin1Char('.') + sourceName),
      Description(std::move(description)),
      Detail(std::move(detail)) {}

EncodeError EncodeError::withSource(const QString& sourceName) const {
  return EncodeError(Number, sourceName, Description, Detail);
}

QString executableName() {
  // argv[0] without its folder, as the process was started.
  return QString::fromLocal8Bit(program_invocation_short_name);
}

// Code 2 gives number 29772 and "Invalid Format Parameters". A code outside 1 to 5 keeps its
// number but has an empty text.
EncodeError lameError(unsigned long code, const QString& sourceName) {
  static const char* const kTexts[] = {"Invalid Format", "Invalid Format Parameters",
                                       "Out of LAME handles", "LAME handle is invalid",
                                       "Buffer is too small"};
  const QString text = code >= 1 && code <= 5 ? QString::fromLatin1(kTexts[code - 1]) : QString();
  return EncodeError(kLameErrorBase + long(code), sourceName, text);
}

}  // namespace quorvel::record
