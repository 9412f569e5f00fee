// config.krn reader: any bytes are read without a fault, and whatever was read
// is written back in a form that reads back to the same values.
#include <cstdint>
#include <cstdlib>

#include "window/context/config_file.h"
#include "window/context/player_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvel::PlayerState first;
  quorvel::confparse(first,
                     QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  const QByteArray line = quorvel::configLine(first);
  quorvel::PlayerState second;
  if (quorvel::confparse(second, line) != 12) std::abort();
  if (second.ConfigByte != first.ConfigByte || second.ConfigFlag != first.ConfigFlag ||
      second.ConfigNumber != first.ConfigNumber || second.ConfigMarker != "OK")
    std::abort();
  return 0;
}
