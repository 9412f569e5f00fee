# The reader and sequencer sources are compiled into the target so the fuzzer instruments them.
quorvel_add_fuzzer(fuzz_smf SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_smf.cpp ${QUORVEL_SOURCE_ROOT}/platform/audio/midi/smf.cpp ${QUORVEL_SOURCE_ROOT}/platform/audio/midi/midi_source.cpp ${QUORVEL_SOURCE_ROOT}/platform/audio/midi/soundfonts.cpp LIBS PkgConfig::FLUIDSYNTH)
