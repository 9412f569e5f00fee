// main() of quorvel_bench: the benchmarks, then the window fixtures released while the
// application they belong to still exists.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <vector>

#include "bench_app.h"

namespace quorvel::bench {
namespace {
std::vector<std::unique_ptr<detail::Held>>& held() {
  static std::vector<std::unique_ptr<detail::Held>> v;
  return v;
}
}  // namespace

void ensureApplication() {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "quorvel_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

void detail::hold(std::unique_ptr<Held> h) {
  held().push_back(std::move(h));
}

void releaseFixtures() {
  auto& v = held();
  while (!v.empty()) v.pop_back();
  delete QApplication::instance();
}

}  // namespace quorvel::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  quorvel::bench::releaseFixtures();
  return 0;
}
