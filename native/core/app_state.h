#pragma once
// The five shared state objects, one of each, created before the window opens.

#include "core/close_guard.h"
#include "core/host.h"
#include "core/pty.h"
#include "core/tree_watch.h"
#include "core/zoom.h"

namespace zr {

struct AppState {
  Host host;
  CloseGuard close_guard;
  Terms terms;
  Zoom zoom;
  TreeWatch tree_watch;
};

}  // namespace zr
