/*
 * Finds the folder of the running executable and, when it holds the marker file and its parent is
 * writable, replaces it with an update package. replace_folder unpacks into a hidden sibling
 * folder and checks the version and the required files there. It then swaps the two with
 * exchange_paths and removes the sibling path, which after the swap holds the old application.
 * Every failure removes that staging folder too.
 */
#include "update/app_folder.h"

#include <cstdlib>
#include <system_error>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "update/package_check.h"

extern char** environ;

namespace zhost::update {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = "update-in-place";

// On macOS the path comes from dyld and is made canonical; elsewhere it is read from the
// /proc/self/exe link. Any failure gives nullopt.
std::optional<fs::path> own_executable() {
#ifdef __APPLE__
  char buffer[4096];
  uint32_t size = sizeof buffer;
  if (_NSGetExecutablePath(buffer, &size) != 0) return std::nullopt;
  std::error_code ec;
  fs::path p = fs::canonical(buffer, ec);
#else
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
#endif
  if (ec) return std::nullopt;
  return p;
}

// tar with an argument list; the package has already passed its signature check.
Status untar(const fs::path& package, const fs::path& into) {
  const std::string file = package.string(), dir = into.string();
  char* argv[] = {const_cast<char*>("tar"),        const_cast<char*>("-xzf"),
                  const_cast<char*>(file.c_str()), const_cast<char*>("-C"),
                  const_cast<char*>(dir.c_str()),  nullptr};
  pid_t pid = 0;
  // tar is found through PATH. The archive and target are separate arguments, so no shell parses
  // them.
  if (::posix_spawnp(&pid, "tar", nullptr, nullptr, argv, environ) != 0)
    return fail("не удалось распаковать обновление: нет tar");
  int status = 0;
  // waitpid is retried only when a signal interrupted it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail("не удалось распаковать обновление");
  return {};
}

}  // namespace

std::optional<fs::path> self_contained_folder() {
  auto exe = own_executable();
  if (!exe) return std::nullopt;
  fs::path folder = exe->parent_path();
  std::error_code ec;
  if (!fs::is_regular_file(folder / kMarker, ec)) return std::nullopt;
  // The parent must be writable, because the staging folder is created there and the swap renames
  // within it.
  if (::access(folder.parent_path().c_str(), W_OK) != 0) return std::nullopt;
  return folder;
}

Status replace_folder(const fs::path& folder, const fs::path& package, const std::string& version) {
  std::error_code ec;
  // For /opt/App the staging folder is /opt/.App.new, beside it in the same parent. A leftover
  // from an earlier attempt is removed first.
  fs::path staging = folder.parent_path() / ("." + folder.filename().string() + ".new");
  fs::remove_all(staging, ec);
  if (!fs::create_directory(staging, ec)) return fail("не удалось подготовить папку обновления");
  auto cleanup = [&] { fs::remove_all(staging, ec); };
  Status unpacked = untar(package, staging);
  if (!unpacked.ok()) {
    cleanup();
    return unpacked;
  }
  if (Status named = check_version(staging, version); !named.ok()) {
    cleanup();
    return named;
  }
  // The new folder must be a whole application, and stay updatable from inside.
  for (const char* file : {"zorevo-ri", "zezodo-host", kMarker}) {
    if (!fs::is_regular_file(staging / file, ec)) {
      cleanup();
      return fail(std::string("в пакете обновления нет файла ") + file);
    }
  }
  Status swapped = exchange_paths(staging, folder);
  cleanup();  // now the old application
  return swapped;
}

}  // namespace zhost::update
