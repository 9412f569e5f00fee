quorvel_add_fuzzer(fuzz_audio_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_audio_decode.cpp LIBS q_audio)
