/*
 * Turns a "description|patterns" filter string into Qt name filters in two steps: parseFilter
 * splits it into entries, and toQtNameFilters writes each one as text, keeping their order.
 */
#include "platform/ui/dialogs.h"

namespace quorvel::ui {

std::vector<FileFilter> parseFilter(const QString& filter) {
  std::vector<FileFilter> out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Parts come in pairs. "Songs|*.mid;*.kar|All" gives Songs with two patterns, then All, whose
  // missing partner becomes "*".
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    FileFilter f;
    f.description = parts[i].trimmed();
    if (i + 1 < parts.size()) {
      for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!p.trimmed().isEmpty()) f.patterns << p.trimmed();
      }
    }
    // An empty filter string still splits into one empty part; skipping it yields an empty list.
    if (f.description.isEmpty() && f.patterns.isEmpty()) continue;
    if (f.patterns.isEmpty()) f.patterns << QStringLiteral("*");
    out.push_back(f);
  }
  return out;
}

QStringList toQtNameFilters(const QString& filter) {
  QStringList out;
  for (const FileFilter& f : parseFilter(filter)) {
    QStringList pats;
    for (const QString& p : f.patterns) {
      // "*.Mid" gives three spellings, "*.mid" two and "*" one, since repeats are dropped.
      for (const QString& v : {p, p.toLower(), p.toUpper()}) {
        if (!pats.contains(v)) pats << v;
      }
    }
    // Qt takes the last parenthesised group as the patterns, so ours always comes last.
    const QString desc = f.description.isEmpty() ? QStringLiteral("Files") : f.description;
    out << desc + QStringLiteral(" (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

}  // namespace quorvel::ui
