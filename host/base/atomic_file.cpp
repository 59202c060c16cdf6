/*
 * Replaces files whole through a temporary file, then fsync, rename and a folder fsync. It also
 * reads files under a size limit and reads JSON with a fallback. Failures come back as short
 * Russian texts naming the file and the system error.
 */
#include "base/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "base/stored_damage.h"

namespace zhost {

namespace fs = std::filesystem;

std::string system_error_text(int err) { return std::strerror(err); }

namespace {

Status failed(const fs::path& target, int err) {
  return fail("не удалось записать " + target.filename().string() + ": " + system_error_text(err));
}

// Loops over partial writes and retries on EINTR. A zero-byte write sets errno to EIO so the
// caller still reports a meaningful error.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Syncing the folder makes the rename itself durable. Failures here are ignored because the data
// is already in place.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status write_atomic(const fs::path& target, std::string_view data, unsigned mode) {
  // The pid plus a process-wide atomic counter keeps temporary names distinct across threads and
  // processes.
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path folder = target.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return failed(target, ec.value());
  }
  struct stat st {};
  // An existing file keeps all of its permission bits, including the special ones masked by 07777.
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // Created anew, never through a link or over a file someone placed at the name beforehand.
  fs::path temp;
  int fd = -1;
  // O_EXCL fails with EEXIST when the name is taken, and the loop then tries the next counter
  // value, up to 100 names.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = target;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return failed(target, errno);
  }
  if (fd < 0) return failed(target, EEXIST);
  // errno is captured right after the first failed call, before `close` can overwrite it.
  bool ok = write_all(fd, data) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
  int err = errno;
  // A close error only counts when nothing failed earlier, so the first error is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok) {
    ::unlink(temp.c_str());
    return failed(target, err);
  }
  sync_folder(folder.empty() ? fs::path(".") : folder);
  return {};
}

Status write_json_atomic(const fs::path& target, const json& value) {
  // Invalid UTF-8 in strings is replaced rather than making `dump` throw, and the one-space indent
  // keeps the file readable.
  return write_atomic(target, value.dump(1, ' ', false, json::error_handler_t::replace) + "\n",
                      0600);
}

Result<std::string> read_file(const fs::path& path, std::uintmax_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(system_error_text(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(system_error_text(EISDIR));
  }
  // The size is checked before reading and again while reading, since a file can grow or report a
  // size of 0.
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    ::close(fd);
    // The limit is shown in whole MiB, so a 25 MiB limit reads "файл больше 25 МБ".
    return fail("файл больше " + std::to_string(limit / (1024 * 1024)) + " МБ");
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return fail(system_error_text(err));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > limit) {
      ::close(fd);
      return fail("файл больше " + std::to_string(limit / (1024 * 1024)) + " МБ");
    }
  }
  ::close(fd);
  return data;
}

json read_json_or(const fs::path& path, json fallback) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return fallback;
  auto text = read_file(path);
  if (!text.ok()) {
    log_line("не прочитан " + path.string() + ": " + text.error());
    return fallback;
  }
  json value = json::parse(text.value(), nullptr, false);
  if (value.is_discarded()) {
    report_damaged(path, Damage::unreadable, "не JSON");
    return fallback;
  }
  return value;
}

}  // namespace zhost
