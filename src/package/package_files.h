#pragma once
// The work folder of a package, read and emptied by the names' own bytes (a member may
// be named in Windows-1252, which Qt's folder classes cannot reach).
#include <QString>
#include <vector>

namespace quorvel::package {

// Names of the regular, not hidden files directly in `folder` (links to files count),
// in no particular order.
std::vector<QString> filesIn(const QString& folder);

// The path of the file in `folder` whose name equals `name` without regard to case;
// empty when there is none.
QString fileNoCase(const QString& folder, const QString& name);

// Removes everything inside `folder`: files, links (never what they point to) and
// subfolders with their contents. A `folder` that is a link or no folder is refused and
// left alone.
bool emptyFolder(const QString& folder, QString* error);

}  // namespace quorvel::package
