#include "core/freedesktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/home.h"
#include "core/utf8.h"

namespace zr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr size_t kNameMax = NAME_MAX;

// The Path key holds the absolute path URL-escaped, "/" kept.
std::string escaped_path(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string deletion_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The name in files/, with a number for the n-th try, short enough for its info file.
std::string trash_name(const std::string& name, int n) {
  const std::string number = n == 1 ? "" : "." + std::to_string(n);
  std::string base = name;
  const size_t room = kNameMax - kInfoSuffix.size() - number.size();
  if (base.size() > room) {
    base.resize(room);
    while (!base.empty() && !is_valid_utf8(base)) base.pop_back();  // no cut letter
  }
  return base + number;
}

Status make_private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  ::chmod(folder.c_str(), 0700);
  return {};
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Claims a name by creating its info file exclusively, as two programs may trash at once.
Result<std::string> claim_name(const fs::path& trash, const fs::path& item) {
  const std::string info = "[Trash Info]\nPath=" + escaped_path(item.string()) +
                           "\nDeletionDate=" + deletion_date() + "\n";
  for (int n = 1;; ++n) {
    const std::string name = trash_name(item.filename().string(), n);
    const fs::path info_file = trash / "info" / (name + std::string(kInfoSuffix));
    const int fd = ::open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(system_text(errno));
    const bool written = write_all(fd, info);
    const int err = errno;
    ::close(fd);
    struct stat st;
    if (!written || ::lstat((trash / "files" / name).c_str(), &st) == 0) {
      ::unlink(info_file.c_str());
      if (!written) return fail(system_text(err));
      continue;  // a leftover item without its info file keeps its name
    }
    return name;
  }
}

}  // namespace

fs::path home_trash_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') return fs::path(data_home) / "Trash";
  const fs::path home = home_dir();
  if (home.empty()) return {};
  return home / ".local/share/Trash";
}

Status move_to_home_trash(const fs::path& item) {
  struct stat st;
  if (::lstat(item.c_str(), &st) != 0) return fail(system_text(errno));
  const fs::path trash = home_trash_dir();
  if (trash.empty()) return fail("не найдена домашняя папка для Корзины");
  for (const auto* sub : {"files", "info"}) {
    if (auto made = make_private_folder(trash / sub); !made) return made;
  }
  auto name = claim_name(trash, item);
  if (!name) return fail(name.error());
  const fs::path target = trash / "files" / name.value();
  const fs::path info_file = trash / "info" / (name.value() + std::string(kInfoSuffix));

  if (::rename(item.c_str(), target.c_str()) == 0) return {};
  if (errno != EXDEV) {
    const int err = errno;
    ::unlink(info_file.c_str());
    return fail(system_text(err));
  }
  // Another file system: copy everything, links as links, and delete the original only then.
  std::error_code ec;
  fs::copy(item, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(target, ignored);
    ::unlink(info_file.c_str());
    return fail(ec.message());
  }
  // Should the deletion stop halfway, the whole copy stays in the Trash: nothing is lost.
  fs::remove_all(item, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace zr
