quorvel_add_fuzzer(fuzz_audio_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_audio_decode.cpp LIBS q_audio)
if(QUORVEL_FUZZ)
  # Coverage from the decoders themselves, not only from the entry point.
  target_compile_options(q_audio PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endif()
