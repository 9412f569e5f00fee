#pragma once
// Song packages made for tests through the ZIP component, as the builder writes them.
#include <QString>
#include <utility>
#include <vector>

#include "platform/zip/zip_archive.h"

namespace quorvel::testing {

struct Member {
  QString name;
  QByteArray bytes;
  bool locked = false;  // protected by the password "kpx"
};

inline bool makePackage(const QString& path, const std::vector<Member>& members) {
  zip::Archive a;
  QString error;
  if (!a.create(path, &error)) return false;
  for (const bool locked : {false, true}) {
    a.setPassword(locked ? QStringLiteral("kpx") : QString());
    for (const Member& m : members)
      if (m.locked == locked && !a.addBytes(m.name, m.bytes, &error)) return false;
  }
  return a.close(&error);
}

}  // namespace quorvel::testing
