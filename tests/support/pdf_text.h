#pragma once
// What a PDF written by Qt's printer shows, read back for tests: each text run (a BT .. ET
// block of a page's content) with its page, font size and left edge in points, and its
// characters through the font's ToUnicode map. Enough for Qt's own output, not a PDF reader.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

namespace quorvel::testing {

struct PdfRun {
  int Page = 0;  // from 0
  double PointSize = 0;
  double LeftPoints = 0;      // from the left edge of the printable area
  double BaselinePoints = 0;  // from the top of the printable area
  QString Text;               // spaces as spaces
};

namespace pdf_detail {

inline QMap<int, QByteArray> objects(const QByteArray& pdf) {
  QMap<int, QByteArray> out;
  static const QRegularExpression start(QStringLiteral("(?:^|\\n)(\\d+) 0 obj"));
  auto it = start.globalMatch(QString::fromLatin1(pdf));
  while (it.hasNext()) {
    const auto m = it.next();
    const qsizetype from = m.capturedEnd();
    const qsizetype to = pdf.indexOf("endobj", from);
    if (to > from) out.insert(m.captured(1).toInt(), pdf.mid(from, to - from));
  }
  return out;
}

// The stream of an object, inflated when it is compressed.
inline QByteArray streamOf(const QByteArray& object) {
  qsizetype i = object.indexOf("stream");
  if (i < 0) return {};
  i += 6;
  if (object.mid(i, 2) == "\r\n")
    i += 2;
  else if (object.mid(i, 1) == "\n")
    i += 1;
  const qsizetype end = object.lastIndexOf("endstream");
  const QByteArray raw = object.mid(i, end - i);
  if (!object.left(i).contains("/FlateDecode")) return raw;
  // qUncompress wants the size in front; it grows a guess that is too small.
  return qUncompress(QByteArray("\x00\x01\x00\x00", 4) + raw);
}

inline int ref(const QByteArray& object, const char* key) {
  const QRegularExpression re(QString::fromLatin1(key) + QStringLiteral("\\s+(\\d+) 0 R"));
  const auto m = re.match(QString::fromLatin1(object));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Glyph code to character, from a ToUnicode CMap's bfchar and bfrange entries.
inline QHash<uint, QChar> unicodeMap(const QByteArray& cmap) {
  QHash<uint, QChar> map;
  const QString text = QString::fromLatin1(cmap);
  static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
  const auto lines = text.split(u'\n');
  enum { None, Char, Range } mode = None;
  for (const QString& line : lines) {
    if (line.contains(QLatin1String("beginbfchar"))) mode = Char;
    if (line.contains(QLatin1String("beginbfrange"))) mode = Range;
    if (line.contains(QLatin1String("endbf"))) mode = None;
    QList<uint> v;
    for (auto it = hex.globalMatch(line); it.hasNext();)
      v << it.next().captured(1).toUInt(nullptr, 16);
    if (mode == Char && v.size() == 2) map.insert(v[0], QChar(v[1]));
    if (mode == Range && v.size() >= 3) {
      const bool list = line.contains(u'[');
      for (uint g = v[0]; g <= v[1]; ++g) {
        const qsizetype k = list ? 2 + (g - v[0]) : 2;
        if (k < v.size()) map.insert(g, QChar(list ? v[k] : v[2] + (g - v[0])));
      }
    }
  }
  return map;
}

}  // namespace pdf_detail

inline int pdfPageCount(const QByteArray& pdf) {
  return int(pdf.count("/Type /Page\n"));
}

inline std::vector<PdfRun> pdfTextRuns(const QByteArray& pdf) {
  using namespace pdf_detail;
  const QMap<int, QByteArray> objs = objects(pdf);
  std::vector<PdfRun> runs;
  // Pages in the order of the page tree.
  QList<int> pages;
  for (const QByteArray& o : objs) {
    if (!o.contains("/Type /Pages")) continue;
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    const auto m = kids.match(QString::fromLatin1(o));
    static const QRegularExpression r(QStringLiteral("(\\d+) 0 R"));
    for (auto it = r.globalMatch(m.captured(1)); it.hasNext();)
      pages << it.next().captured(1).toInt();
  }
  for (int p = 0; p < pages.size(); ++p) {
    const QByteArray page = objs.value(pages[p]);
    const QByteArray resources = objs.value(ref(page, "/Resources"));
    QHash<QString, QHash<uint, QChar>> fonts;
    static const QRegularExpression fontRef(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
    for (auto it = fontRef.globalMatch(QString::fromLatin1(resources)); it.hasNext();) {
      const auto m = it.next();
      const QByteArray font = objs.value(m.captured(2).toInt());
      fonts.insert(m.captured(1), unicodeMap(streamOf(objs.value(ref(font, "/ToUnicode")))));
    }
    const QString content = QString::fromLatin1(streamOf(objs.value(ref(page, "/Contents"))));
    // The page's one transform from device units to points.
    static const QRegularExpression cm(
        QStringLiteral("([-\\d.]+) 0 0 ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) cm"));
    const auto t = cm.match(content);
    const double scale = t.hasMatch() ? std::fabs(t.captured(1).toDouble()) : 1.0;
    static const QRegularExpression block(QStringLiteral("BT(.*?)ET"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tf(QStringLiteral("/(F\\d+) ([-\\d.]+) Tf"));
    static const QRegularExpression step(
        QStringLiteral("([-\\d.]+) ([-\\d.]+) Td(?: <([0-9A-Fa-f]+)> Tj)?"));
    for (auto b = block.globalMatch(content); b.hasNext();) {
      const QString body = b.next().captured(1);
      const auto f = tf.match(body);
      PdfRun run;
      run.Page = p;
      run.PointSize = f.captured(2).toDouble() * scale;
      const auto& map = fonts.value(f.captured(1));
      bool first = true;
      for (auto s = step.globalMatch(body); s.hasNext();) {
        const auto m = s.next();
        if (first) {
          run.LeftPoints = m.captured(1).toDouble() * scale;
          run.BaselinePoints = -m.captured(2).toDouble() * scale;
          first = false;
        }
        if (m.captured(3).isEmpty()) continue;
        // Qt maps the space glyph to a tab in its ToUnicode table.
        const QChar c = map.value(m.captured(3).toUInt(nullptr, 16), QChar(u'?'));
        run.Text += c == u'\t' ? QChar(u' ') : c;
      }
      runs.push_back(run);
    }
  }
  return runs;
}

}  // namespace quorvel::testing
