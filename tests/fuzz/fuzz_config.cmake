# The reader is compiled into the target so the fuzzer sees its branches.
quorvel_add_fuzzer(fuzz_config
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_config.cpp ${QUORVEL_SOURCE_ROOT}/window/context/config_file.cpp
  LIBS q_common Qt6::Core)
