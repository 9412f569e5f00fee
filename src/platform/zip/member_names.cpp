// Member names as the extraction sees them: split into parts, checked, matched by mask.
#include "platform/zip/zip_archive.h"

namespace quorvel::zip {
namespace {

// A backslash counts too, so "a\..\b" is cut into the same parts as "a/../b".
bool isSeparator(QChar c) {
  return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Splits at either separator, keeping empty and "." parts (the checks look at them all).
std::vector<QString> rawParts(const QString& name) {
  std::vector<QString> parts;
  QString part;
  for (QChar c : name) {
    if (isSeparator(c)) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part is added even when empty: "a/" gives "a" and "".
  parts.push_back(part);
  return parts;
}

bool sameFolded(QChar a, QChar b) {
  return a == b || a.toCaseFolded() == b.toCaseFolded();
}

}  // namespace

QString unsafeNameReason(const QString& name) {
  // An empty result means no objection. Only a whole ".." part is refused, so "a..b" passes.
  if (name.isEmpty()) return QStringLiteral("it has no name");
  if (isSeparator(name.front())) return QStringLiteral("its name is an absolute path");
  if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == QLatin1Char(':'))
    return QStringLiteral("its name starts with a drive letter");
  for (const QString& part : rawParts(name))
    if (part == QLatin1String(".."))
      return QStringLiteral("its name climbs out of the folder with \"..\"");
  return {};
}

std::vector<QString> nameParts(const QString& name) {
  // "a//./b/" gives "a" and "b", and "./" gives nothing. A ".." is kept, so unsafeNameReason has
  // to be asked first.
  std::vector<QString> parts;
  for (QString& part : rawParts(name))
    if (!part.isEmpty() && part != QLatin1String(".")) parts.push_back(std::move(part));
  return parts;
}

bool matchesMask(const QString& name, const QString& mask) {
  // As a plain glob "*.*" would miss names without a dot.
  if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) return true;
  // Iterative glob with one back-track point per '*'.
  qsizetype n = 0, m = 0, starM = -1, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == QLatin1Char('*')) {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == QLatin1Char('?') || sameFolded(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (starM >= 0) {
      // Lets the latest '*' take one more character. With "aab" and "*ab", 'b' fails against the
      // second 'a'; n goes back to 1, m to 1, and "ab" then matches.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == QLatin1Char('*')) ++m;
  return m == mask.size();
}

}  // namespace quorvel::zip
