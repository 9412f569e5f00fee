quorvel_add_fuzzer(fuzz_song_facts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_song_facts.cpp LIBS q_midi)
