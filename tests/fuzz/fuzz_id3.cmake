quorvel_add_fuzzer(fuzz_id3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_id3.cpp LIBS q_tags)
