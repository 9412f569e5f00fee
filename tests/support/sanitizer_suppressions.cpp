// Reports from system libraries, not from our code, for every test executable:
// libpulse (behind ALSA's pulse plugin) shares memory pools between threads through its
// own lock-free structures, which ThreadSanitizer cannot see into; FluidSynth loads
// SoundFont samples with OpenMP, whose uninstrumented runtime (libgomp) looks racy to it;
// ALSA plugin modules and fontconfig keep a few allocations until exit.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libpulsecommon\n"
         "race:libpulse.so\n"
         "race:libgomp.so\n";
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpango\n"
         "leak:libfontconfig\n"
         "leak:libasound_module\n"
         "leak:<unknown module>\n";
}
