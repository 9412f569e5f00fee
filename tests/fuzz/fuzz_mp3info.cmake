quorvel_add_fuzzer(fuzz_mp3info SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_mp3info.cpp LIBS q_tags q_lyrics)
