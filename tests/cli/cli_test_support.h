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
#include "smf_writer.h"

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
using quorvel::testing::Track;

inline QByteArray smf(int format, int division, const std::vector<Track>& tracks) {
  const std::vector<uint8_t> b = quorvel::testing::smfFile(format, uint16_t(division), tracks);
  return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// ---- Lyrics3 v2.00 + ID3v1 tail ---------------------------------------------------------
inline QByteArray lyrics3Tail(const QByteArray& lyr) {
  namespace id3 = quorvel::testing::id3;
  const std::string tail = id3::lyrics3({{"IND", "10"}, {"LYR", lyr.toStdString()}}) +
                           id3::v1({.title = "Titolo", .artist = "Artista", .year = "2026"});
  return QByteArray::fromStdString(tail);
}

}  // namespace quorvel::cli::testing
