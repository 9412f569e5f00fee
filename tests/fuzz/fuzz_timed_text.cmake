quorvel_add_fuzzer(fuzz_timed_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_timed_text.cpp LIBS q_lyrics)
