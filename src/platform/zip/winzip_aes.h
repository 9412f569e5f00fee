#pragma once
// WinZip AES members, checked the way their format vouches for them: by the authentication
// code after the data, not by a CRC (AE-2 members store none).
#include <zip.h>

#include <QByteArray>

namespace quorvel::zip {

bool isWinzipAes(zip_uint16_t encryptionMethod);

// True when the member's raw data carries the authentication code that `password` (as
// stored) and the data itself give: the bytes are the writer's.
bool winzipAesAuthentic(zip_t* za, zip_uint64_t index, zip_uint16_t encryptionMethod,
                        const QByteArray& password);

}  // namespace quorvel::zip
