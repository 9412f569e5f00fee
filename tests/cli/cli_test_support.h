#pragma once
// Running quorvel-cli in-process, and the small files its tests build.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "id3_builder.h"

namespace quorvel::cli::testing {

struct CliRun {
  int code = -1;
  QString out, err;
  // The output as one JSON object; null when it is not exactly one document.
  QJsonObject json() const {
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(out.toUtf8(), &e);
    return e.error == QJsonParseError::NoError && d.isObject() ? d.object() : QJsonObject();
  }
};

inline CliRun run(const QStringList& args) {
  CliRun r;
  QTextStream out(&r.out), err(&r.err);
  CliIo io{out, err};
  r.code = runCli(args, commands(), io);
  return r;
}

// ---- Standard MIDI files ---------------------------------------------------------------
inline void vlq(std::vector<uint8_t>& b, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  do {
    tmp[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n--) b.push_back(static_cast<uint8_t>(tmp[n] | (n ? 0x80 : 0)));
}

// One track's events at absolute ticks, in any order (ties keep their order); closed with
// an end-of-track event.
class Track {
 public:
  Track& meta(uint32_t tick, uint8_t type, const QByteArray& data) {
    std::vector<uint8_t> e{0xFF, type};
    vlq(e, static_cast<uint32_t>(data.size()));
    e.insert(e.end(), data.begin(), data.end());
    events_.push_back({tick, std::move(e)});
    return *this;
  }
  Track& tempo(uint32_t tick, uint32_t usPerQuarter) {
    QByteArray v;
    for (int shift : {16, 8, 0}) v.append(char((usPerQuarter >> shift) & 0xFF));
    return meta(tick, 0x51, v);
  }
  Track& event(uint32_t tick, std::initializer_list<uint8_t> bytes) {
    events_.push_back({tick, bytes});
    return *this;
  }
  Track& note(uint32_t on, uint32_t off, uint8_t key, uint8_t chan = 0) {
    event(on, {uint8_t(0x90 | chan), key, 100});
    return event(off, {uint8_t(0x80 | chan), key, 0});
  }
  std::vector<uint8_t> bytes(uint32_t endTick) const {
    auto sorted = events_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted.push_back(
        {std::max(endTick, sorted.empty() ? 0 : sorted.back().first), {0xFF, 0x2F, 0}});
    std::vector<uint8_t> b;
    uint32_t last = 0;
    for (const auto& [tick, e] : sorted) {
      vlq(b, tick - last);
      last = tick;
      b.insert(b.end(), e.begin(), e.end());
    }
    return b;
  }

 private:
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events_;
};

inline QByteArray smf(int format, int division, const std::vector<std::vector<uint8_t>>& tracks) {
  QByteArray f("MThd");
  auto be = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) f.append(char(v >> (8 * i)));
  };
  be(6, 4);
  be(format, 2);
  be(static_cast<uint32_t>(tracks.size()), 2);
  be(division, 2);
  for (const auto& t : tracks) {
    f.append("MTrk");
    be(static_cast<uint32_t>(t.size()), 4);
    f.append(reinterpret_cast<const char*>(t.data()), static_cast<qsizetype>(t.size()));
  }
  return f;
}

// ---- Lyrics3 v2.00 + ID3v1 tail ---------------------------------------------------------
inline QByteArray lyrics3Tail(const QByteArray& lyr) {
  namespace id3 = quorvel::testing::id3;
  const std::string tail = id3::lyrics3({{"IND", "10"}, {"LYR", lyr.toStdString()}}) +
                           id3::v1({.title = "Titolo", .artist = "Artista", .year = "2026"});
  return QByteArray::fromStdString(tail);
}

}  // namespace quorvel::cli::testing
