#pragma once
// The window benchmarks share one offscreen QApplication. Their fixtures hold windows, which
// must go while the application and Qt's own globals still exist: main() releases them after
// the benchmarks, before static destruction begins.
#include <memory>

namespace quorvel::bench {

// Creates the offscreen QApplication when there is none yet.
void ensureApplication();

// Keeps `fixture` until main() releases the fixtures; returns it.
template <class T>
T& keepUntilRelease(T* fixture);

namespace detail {
struct Held {
  virtual ~Held() = default;
};
void hold(std::unique_ptr<Held> h);
}  // namespace detail

template <class T>
T& keepUntilRelease(T* fixture) {
  struct Box final : detail::Held {
    std::unique_ptr<T> p;
  };
  auto box = std::make_unique<Box>();
  box->p.reset(fixture);
  detail::hold(std::move(box));
  return *fixture;
}

// Destroys the kept fixtures, the last kept first.
void releaseFixtures();

}  // namespace quorvel::bench
