#pragma once
// Counts heap allocations while counting is on (the test binary replaces operator new).

namespace quorvel::testing {
void setAllocationCounting(bool on);
long allocationCount();
}  // namespace quorvel::testing
