// Placeholders until the workspace services are built.
#include "core/fsops.h"
#include "core/pty.h"
#include "core/tree_watch.h"

namespace zr {

namespace {
// Every stub returns this same failure, so callers see the feature as unavailable rather than as
// an empty success.
Failure pending() { return fail("ещё не доступно"); }
}  // namespace

// open never yields a terminal id, so write, resize and close have nothing to act on.
Result<std::uint32_t> Terms::open(Platform&, const std::string&, std::uint16_t, std::uint16_t) {
  return pending();
}
Status Terms::write(std::uint32_t, const std::string&) { return pending(); }
Status Terms::resize(std::uint32_t, std::uint16_t, std::uint16_t) { return pending(); }
Status Terms::close(std::uint32_t) { return pending(); }
// Nothing to close, since no terminal is ever opened here.
void Terms::close_all() {}
Status TreeWatch::watch(Platform&, const std::string&) { return pending(); }
Result<std::string> fs_create(Platform&, const std::string&, const std::string&,
                              const std::string&, bool) {
  return pending();
}
Result<std::string> fs_rename(Platform&, const std::string&, const std::string&,
                              const std::string&, bool) {
  return pending();
}
Status fs_trash(Platform&, const std::string&, const std::string&) { return pending(); }

}  // namespace zr
