#include "core/fsops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/confine.h"
#include "core/home.h"
#include "core/platform.h"
#include "core/rename_exclusive.h"

namespace zr {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTaken = "уже есть файл с таким именем";

std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The same item under another spelling, as a change of letter case gives on a volume that
// ignores case. A link and its target, or two hard links, are different entries.
bool same_entry(const Resolved& source, const fs::path& dest, const struct stat& dest_st) {
  auto dest_real = real_path(dest);
  if ((dest_real ? dest_real.value() : dest) != source.item) return false;
  struct stat src_st;
  return ::lstat(source.entry.c_str(), &src_st) == 0 && src_st.st_dev == dest_st.st_dev &&
         src_st.st_ino == dest_st.st_ino;
}

}  // namespace

Result<std::string> fs_create(Platform&, const std::string& root, const std::string& dir,
                              const std::string& name, bool folder) {
  auto trimmed = valid_name(name);
  if (!trimmed) return fail(trimmed.error());
  auto base = existing_inside_home(root);
  if (!base) return fail(base.error());
  auto normal = valid_rel(dir);
  if (!normal) return fail(normal.error());

  fs::path parent = base.value();
  if (!normal.value().empty()) {
    auto found = real_path(base.value() / normal.value());
    if (!found) return fail("нет такой папки");
    if (!is_inside(found.value(), base.value())) return fail("путь вне проекта");
    parent = std::move(found).value();
  }
  const fs::path target = parent / trimmed.value();
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return fail(kTaken);

  // Exclusive creation: an item that appeared since the check is never replaced.
  if (folder) {
    if (::mkdir(target.c_str(), 0777) != 0) return fail(system_text(errno));
  } else {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(system_text(errno));
    ::close(fd);
  }
  const std::string shown = forward_slashes(dir);
  return shown.empty() ? trimmed.value() : shown + "/" + trimmed.value();
}

Result<std::string> fs_rename(Platform& platform, const std::string& root, const std::string& rel,
                              const std::string& name, bool overwrite) {
  auto trimmed = valid_name(name);
  if (!trimmed) return fail(trimmed.error());
  auto source = resolve_existing(root, rel);
  if (!source) return fail(source.error());

  const fs::path dest = source.value().entry.parent_path() / trimmed.value();
  bool same = false;
  struct stat dest_st;
  if (::lstat(dest.c_str(), &dest_st) == 0) {
    same = same_entry(source.value(), dest, dest_st);
    if (!same && !overwrite) return fail(kTaken);
    if (!same) {
      // The entry in the way itself: a link goes to the Trash, not what it points to.
      if (auto cleared = trash_or_remove(platform, dest); !cleared) return fail(cleared.error());
    }
  }
  const int err = same ? (::rename(source.value().entry.c_str(), dest.c_str()) == 0 ? 0 : errno)
                       : rename_exclusive(source.value().entry, dest);
  if (err != 0) return fail(system_text(err));

  const std::string shown = forward_slashes(rel);
  const auto slash = shown.rfind('/');
  if (slash == std::string::npos || slash == 0) return trimmed.value();
  return shown.substr(0, slash) + "/" + trimmed.value();
}

Status fs_trash(Platform& platform, const std::string& root, const std::string& rel) {
  auto resolved = resolve_existing(root, rel);
  if (!resolved) return fail(resolved.error());
  return trash_or_remove(platform, resolved.value().entry);
}

Status trash_or_remove(Platform& platform, const fs::path& path) {
  const auto trashed = platform.trash(path);
  if (trashed) return {};
  // Decided now, on the entry itself: a link to a folder is removed as a link.
  struct stat st;
  std::error_code ec;
  if (::lstat(path.c_str(), &st) != 0) {
    ec.assign(errno, std::generic_category());
  } else if (S_ISDIR(st.st_mode)) {
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
  if (!ec) return {};
  return fail("корзина: " + trashed.error() + "; удаление: " + ec.message());
}

}  // namespace zr
