/*
 * Checks an AES member against its authentication code by reading the raw, still encrypted bytes
 * through libzip; nothing is decrypted. winzipAesAuthentic() derives the keys from the password
 * and the leading salt, then authenticates in a single pass.
 */
#include "platform/zip/winzip_aes.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <optional>
#include <vector>

namespace quorvel::zip {
namespace {

constexpr int kIterations = 1000;  // fixed by the format
constexpr qsizetype kVerifierBytes = 2;
constexpr qsizetype kCodeBytes = 10;

// Zero marks a method that is not AES, and both public functions depend on that.
int keyBytes(zip_uint16_t method) {
  switch (method) {
    case ZIP_EM_AES_128:
      return 16;
    case ZIP_EM_AES_192:
      return 24;
    case ZIP_EM_AES_256:
      return 32;
    default:
      return 0;
  }
}

QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, qsizetype length) {
  QByteArray out;
  // Each SHA-1 block gives 20 bytes. AES-256 needs 2 * 32 + 2 = 66, so four blocks are made and
  // the 80 bytes cut to 66.
  for (quint32 block = 1; out.size() < length; ++block) {
    QByteArray u = salt;
    u.append(char(block >> 24))
        .append(char(block >> 16))
        .append(char(block >> 8))
        .append(char(block));
    u = QMessageAuthenticationCode::hash(u, password, QCryptographicHash::Sha1);
    QByteArray t = u;
    for (int i = 1; i < kIterations; ++i) {
      u = QMessageAuthenticationCode::hash(u, password, QCryptographicHash::Sha1);
      for (qsizetype k = 0; k < t.size(); ++k) t[k] = char(t[k] ^ u[k]);
    }
    out += t;
  }
  return out.left(length);
}

}  // namespace

bool isWinzipAes(zip_uint16_t method) {
  return keyBytes(method) > 0;
}

bool winzipAesAuthentic(zip_t* za, zip_uint64_t index, zip_uint16_t method,
                        const QByteArray& password) {
  const int key = keyBytes(method);
  if (!key) return false;
  const qsizetype saltBytes = key / 2;
  zip_file_t* raw = zip_fopen_index(za, index, ZIP_FL_ENCRYPTED);
  if (!raw) return false;
  // Salt and verifier first, the code last; what lies between is authenticated.
  QByteArray head, tail;
  std::optional<QMessageAuthenticationCode> mac;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(raw, buffer.data(), buffer.size());
    if (n < 0) ok = false;
    if (n <= 0) break;
    QByteArray chunk(buffer.data(), qsizetype(n));
    if (!mac) {
      head += chunk;
      if (head.size() < saltBytes + kVerifierBytes) continue;
      const QByteArray keys = pbkdf2Sha1(password, head.left(saltBytes), 2 * key + kVerifierBytes);
      // Two bytes turn away most wrong passwords early; the final code settles the rest.
      if (keys.mid(2 * key) != head.mid(saltBytes, kVerifierBytes)) {
        ok = false;
        break;
      }
      mac.emplace(QCryptographicHash::Sha1, keys.mid(key, key));
      chunk = head.mid(saltBytes + kVerifierBytes);
    }
    tail += chunk;
    // The end is not known in advance, so the latest 10 bytes are held back as the possible code.
    if (tail.size() > kCodeBytes) {
      mac->addData(tail.left(tail.size() - kCodeBytes));
      tail.remove(0, tail.size() - kCodeBytes);
    }
  }
  zip_fclose(raw);
  // A member too short for salt and verifier leaves `mac` unset and fails here.
  return ok && mac && tail.size() == kCodeBytes && mac->result().left(kCodeBytes) == tail;
}

}  // namespace quorvel::zip
