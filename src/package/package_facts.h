#pragma once
// The song facts a package carries: a text file named after the package, eight lines
// (title, performer, authors, publisher, key, three empty), Windows-1252 with CR LF.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace quorvel::package {

struct PackageFacts {
  QString Title, Performer, Authors, Publisher, Key;
  std::array<QString, 3> Rest;  // lines 6 to 8; the builder leaves them empty
};

// The facts file of the package at `packagePath`, in `folder` (where the package was
// extracted): the package's file name without its last four characters (".KPX") and
// ".txt", matched without regard to case. nullopt when there is none, as for a package
// renamed after it was built.
QString factsFileName(const QString& packagePath);
std::optional<PackageFacts> readFacts(const QString& folder, const QString& packagePath);

// The five facts labels' captions (title, performer, authors, publisher, key): each
// field after the label's own run of leading spaces.
std::array<QString, 5> factsCaptions(const PackageFacts& facts);

// The facts file as the builder writes it: the five fields and three empty lines, each
// ended by CR LF, in Windows-1252. A line break inside a field becomes a space.
QByteArray factsFileBytes(const PackageFacts& facts);

// Writes `folder`/<title>.txt (replacing a file of that name in any letter case).
// False with the reason when the title is empty or cannot name a file.
bool writeFactsFile(const QString& folder, const PackageFacts& facts, QString* error);

}  // namespace quorvel::package
