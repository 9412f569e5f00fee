# The readers are compiled into the target so the fuzzer sees their branches.
quorvel_add_fuzzer(fuzz_settings
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings.cpp ${QUORVEL_SOURCE_ROOT}/settings/settings_file.cpp
  LIBS q_common Qt6::Core)
