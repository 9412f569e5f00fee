quorvel_add_fuzzer(fuzz_cdg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cdg.cpp LIBS q_cdg)
