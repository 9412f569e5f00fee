/*
 * Replaces the global operator new and delete with malloc and free, adding one to an atomic
 * counter for each allocation requested while counting is on.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

namespace quorvel::testing {
void setAllocationCounting(bool on) {
  gCounting.store(on);
}
long allocationCount() {
  return gAllocations.load();
}
}  // namespace quorvel::testing

void* operator new(std::size_t n) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  // malloc(0) may return null, which would pass for a failure, so one byte is requested.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
