#pragma once

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace zr {

// Starts a detached thread. Not being able to create a thread is one of the two failures that
// stop the application.
template <class F>
void spawn_detached(F&& work) {
  try {
    std::thread(std::forward<F>(work)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace zr
