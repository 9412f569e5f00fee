#pragma once
// Counts the threads a test program starts, by wrapping pthread_create. Link
// thread_counter.cpp into a program of its own: every thread of that program is counted.
namespace quorvel::testing {

// False under a sanitizer, which wraps pthread_create itself: nothing is counted then.
bool threadsCounted();
// Threads started since the program began.
int threadsStarted();

}  // namespace quorvel::testing
