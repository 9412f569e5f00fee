/*
 * Reads and writes the facts as text in which a field is known only by its line number. Reading
 * derives the file name from the package path, finds the file in any letter case and deals its
 * lines out by position; writing flattens each field to one line so that those positions hold. The
 * writer names the file after the title, so the two meet when the package is named after its
 * title.
 */
#include "package/package_facts.h"

#include <unistd.h>

#include "appdata/file_names.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/text_codec.h"
#include "package/package_files.h"

namespace quorvel::package {

QString factsFileName(const QString& packagePath) {
  const QString name = GetFileName(packagePath);
  // "Demo.KPX" gives "Demo.txt". The floor of 0 matters for names under four characters, because
  // left() with a negative count returns the whole string.
  return name.left(std::max<qsizetype>(0, name.size() - 4)) + QStringLiteral(".txt");
}

std::optional<PackageFacts> readFacts(const QString& folder, const QString& packagePath) {
  const QString path = fileNoCase(folder, factsFileName(packagePath));
  if (path.isEmpty()) return std::nullopt;
  const std::optional<QByteArray> bytes = readRegularFile(path, kMaxTextFileBytes);
  if (!bytes) return std::nullopt;
  // Whole lines, so a comma stays in its field; CR LF as written, CR or LF alone as other
  // editors leave them.
  const QString text = decodeFileText(*bytes);
  // Lines the file lacks stay empty, and text after the eighth is ignored.
  std::array<QString, 8> lines;
  size_t line = 0;
  for (qsizetype i = 0; i < text.size() && line < lines.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      // Steps over the LF of a pair; counted as two breaks, it would push the later fields down a
      // line.
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
      ++line;
    } else {
      lines[line] += c;
    }
  }
  PackageFacts f;
  f.Title = lines[0];
  f.Performer = lines[1];
  f.Authors = lines[2];
  f.Publisher = lines[3];
  f.Key = lines[4];
  f.Rest = {lines[5], lines[6], lines[7]};
  return f;
}

std::array<QString, 5> factsCaptions(const PackageFacts& f) {
  auto spaces = [](int n) { return QString(n, QLatin1Char(' ')); };
  return {spaces(9) + f.Title, spaces(18) + f.Performer, spaces(13) + f.Authors,
          spaces(15) + f.Publisher, spaces(11) + f.Key};
}

QByteArray factsFileBytes(const PackageFacts& f) {
  QByteArray out;
  for (const QString* field : {&f.Title, &f.Performer, &f.Authors, &f.Publisher, &f.Key}) {
    QString line = *field;
    // The pair goes first, so that CR LF becomes one space and not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out += encodeCp1252(line);
    out += "\r\n";
  }
  out += "\r\n\r\n\r\n";
  return out;
}

bool writeFactsFile(const QString& folder, const PackageFacts& facts, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (facts.Title.isEmpty()) return fail(QStringLiteral("the facts need a title"));
  if (facts.Title.contains(QLatin1Char('/')) || facts.Title.contains(QChar(0)))
    return fail(
        QStringLiteral("the title \"%1\" cannot name a file: it holds a '/'").arg(facts.Title));
  const QString name = facts.Title + QStringLiteral(".txt");
  // One facts file per title, whatever letter case an older one was saved in.
  const QString older = fileNoCase(folder, name);
  const QString target = folder + QLatin1Char('/') + name;
  if (!writeFileAtomically(target, factsFileBytes(facts), error)) return false;
  // Removed only once the new file is in place, so a failed write keeps the old one. With equal
  // paths the write has already replaced it, and unlinking would delete the new file.
  if (!older.isEmpty() && older != target) ::unlink(localFileName(older).constData());
  return true;
}

}  // namespace quorvel::package
