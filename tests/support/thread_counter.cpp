/*
 * Defines pthread_create in the program itself, so calls reach this one first, are counted and go
 * on to the next definition. Under a sanitizer the two queries answer false and 0.
 */
#include "thread_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
namespace quorvel::testing {
bool threadsCounted() {
  return false;
}
int threadsStarted() {
  return 0;
}
}  // namespace quorvel::testing
#else
namespace {
std::atomic<int> gStarted{0};
}

extern "C" int pthread_create(pthread_t* t, const pthread_attr_t* a, void* (*f)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  // Counted before the real call, so a creation that fails is counted too.
  gStarted.fetch_add(1);
  return real(t, a, f, arg);
}

namespace quorvel::testing {
bool threadsCounted() {
  return true;
}
int threadsStarted() {
  return gStarted.load();
}
}  // namespace quorvel::testing
#endif
