# The WAV reader is compiled into the target so the fuzzer sees its branches.
quorvel_add_fuzzer(fuzz_wav_reader
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_wav_reader.cpp ${QUORVEL_SOURCE_ROOT}/record/wav_reader.cpp
          ${QUORVEL_SOURCE_ROOT}/record/encoder_error.cpp
  LIBS q_common Qt6::Core)
