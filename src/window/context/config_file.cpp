#include "window/context/config_file.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/input_file.h"
#include "common/output_file.h"
#include "common/text_codec.h"
#include "window/context/player_state.h"

namespace quorvel {

namespace {

struct Field {
  QByteArray text;
  bool quoted = false;
};

bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Splits the file the way Input # reads it: fields end at a comma or a line end;
// quoted fields run to the closing quote; blanks around unquoted fields are dropped.
std::vector<Field> splitFields(const QByteArray& data) {
  std::vector<Field> out;
  qsizetype i = 0;
  const qsizetype n = data.size();
  auto skipLineEnd = [&] {
    if (i < n && data[i] == '\r') ++i;
    if (i < n && data[i] == '\n') ++i;
  };
  bool pendingAfterComma = false;
  while (i < n) {
    while (i < n && (data[i] == ' ' || data[i] == '\t')) ++i;
    if (i >= n) break;
    Field f;
    if (data[i] == '"') {
      f.quoted = true;
      const qsizetype close = data.indexOf('"', i + 1);
      const qsizetype end = close < 0 ? n : close;
      f.text = data.mid(i + 1, end - i - 1);
      i = close < 0 ? n : close + 1;
      while (i < n && data[i] != ',' && !isLineEnd(data[i])) ++i;
    } else {
      const qsizetype start = i;
      while (i < n && data[i] != ',' && !isLineEnd(data[i])) ++i;
      f.text = data.mid(start, i - start).trimmed();
    }
    out.push_back(f);
    pendingAfterComma = false;
    if (i < n && data[i] == ',') {
      ++i;
      pendingAfterComma = true;
    } else {
      skipLineEnd();
    }
  }
  if (pendingAfterComma) out.push_back(Field{});
  return out;
}

// A number, or the booleans #TRUE# (-1) and #FALSE# (0); an empty field is 0.
std::optional<double> toNumber(const Field& f) {
  const QByteArray t = f.text.trimmed();
  if (t.isEmpty()) return 0.0;
  if (!f.quoted) {
    if (t.compare("#TRUE#", Qt::CaseInsensitive) == 0) return -1.0;
    if (t.compare("#FALSE#", Qt::CaseInsensitive) == 0) return 0.0;
  }
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Whole number in [lo, hi], rounding halves to even as the classic conversions do.
std::optional<long> toWhole(const Field& f, long lo, long hi) {
  const auto v = toNumber(f);
  if (!v) return std::nullopt;
  const double r = std::nearbyint(*v);  // default rounding mode: halves to even
  if (r < lo || r > hi) return std::nullopt;
  return static_cast<long>(r);
}

std::optional<bool> toBool(const Field& f) {
  const QByteArray t = f.text.trimmed();
  if (t.compare("#TRUE#", Qt::CaseInsensitive) == 0 || t.compare("true", Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare("#FALSE#", Qt::CaseInsensitive) == 0 ||
      t.compare("false", Qt::CaseInsensitive) == 0)
    return false;
  const auto v = toNumber(f);
  if (!v) return std::nullopt;
  return *v != 0;
}

}  // namespace

int confload(PlayerState& s, const QString& path) {
  // A missing file is the usual first start. Anything else that is not a short regular
  // file (a FIFO would block start-up, a device never ends) counts as missing too, and
  // says so.
  QString why;
  const std::optional<QByteArray> data = readRegularFile(path, kMaxConfigBytes, &why);
  if (!data) {
    if (!isMissingFile(path))
      std::fprintf(stderr, "quorvel: %s; the configuration keeps its defaults\n", qPrintable(why));
    return 0;
  }
  return confparse(s, *data);
}

int confparse(PlayerState& s, const QByteArray& data) {
  const std::vector<Field> fields = splitFields(data);

  int read = 0;
  for (int k = 0; k < 12; ++k) {
    if (k >= static_cast<int>(fields.size())) return read;
    const Field& f = fields[k];
    switch (k + 1) {
      case 1:
        s.ConfigMarker = decodeFileText(f.text);
        break;
      case 2: {
        const auto v = toWhole(f, 0, 255);
        if (!v) return read;
        s.ConfigByte = static_cast<uint8_t>(*v);
        break;
      }
      case 9: {
        const auto v = toBool(f);
        if (!v) return read;
        s.ConfigFlag = *v;
        break;
      }
      case 12: {
        const auto v = toWhole(f, -32768, 32767);
        if (!v) return read;
        s.ConfigNumber = static_cast<int16_t>(*v);
        break;
      }
      default:  // scratch fields take anything
        break;
    }
    ++read;
  }
  return read;
}

QByteArray configLine(const PlayerState& s) {
  QByteArray line = "\"OK\",";
  line += QByteArray::number(s.ConfigByte);
  line += ",,,,,,,";
  line += s.ConfigFlag ? "#TRUE#" : "#FALSE#";
  line += ",,,";
  line += QByteArray::number(s.ConfigNumber);
  line += "\r\n";
  return line;
}

bool confsave(const PlayerState& s, const QString& path, QString* error) {
  QString why;
  if (writeFileAtomically(path, configLine(s), &why)) return true;
  std::fprintf(stderr, "quorvel: %s\n", qPrintable(why));  // names the file and the reason
  if (error) *error = why;
  return false;
}

}  // namespace quorvel
