quorvel_add_fuzzer(fuzz_package SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_package.cpp LIBS q_package q_lyrics)
