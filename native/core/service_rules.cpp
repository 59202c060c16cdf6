/*
 * Decides what the agent host may act on. trashable_folder keeps only project folders inside the
 * canonical home folder, and the remaining checks compare text against the header's fixed lists.
 */
#include "core/service_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "core/home.h"
#include "core/utf8.h"

namespace zr {

namespace fs = std::filesystem;

namespace {

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// iCloud Drive and the cloud-storage providers keep user folders under Library.
bool in_cloud_folder(const std::vector<std::string>& c) {
  // More than three parts are required, so Library/CloudStorage/X is refused while
  // Library/CloudStorage/X/Y passes.
  return c.size() > 3 && c[0] == "Library" &&
         ((c[1] == "Mobile Documents" && c[2] == "com~apple~CloudDocs") || c[1] == "CloudStorage");
}

}  // namespace

Result<fs::path> trashable_folder(const std::string& path) {
  const auto item = inside_home(path);
  if (!item) return fail("в Корзину убираются только папки внутри домашней");
  auto home = real_path(home_dir());
  if (!home) return fail(home.error());

  std::vector<std::string> c;
  // Parts are taken relative to the canonical home, with empty and "." parts dropped. Home itself
  // yields no parts and is refused.
  for (const auto& part : item->lexically_relative(home.value())) {
    if (!part.empty() && part != ".") c.push_back(valid_utf8(part.native()));
  }
  struct stat st;
  const bool folder = ::stat(item->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  const bool hidden =
      std::any_of(c.begin(), c.end(), [](const std::string& s) { return s.front() == '.'; });
  // Documents/app passes, while Documents, .config/x and Library/Caches/x fail.
  if (!folder || c.empty() || hidden || (c[0] == "Library" && !in_cloud_folder(c)) ||
      (c.size() == 1 && listed(kProtectedFolders, c[0]))) {
    return fail("эту папку в Корзину не убираем — это не папка проекта");
  }
  return *item;
}

bool url_may_open(std::string_view url) {
  if (starts_with(url, "https://") || starts_with(url, "http://")) return true;
  if (!starts_with(url, "mailto:")) return false;
  // After the seven characters of "mailto:", a support mailbox must be followed directly by '?'.
  const std::string_view address = url.substr(7);
  return std::any_of(
      kSupportMailboxes.begin(), kSupportMailboxes.end(), [&](std::string_view mailbox) {
        return starts_with(address, mailbox) && address.substr(mailbox.size(), 1) == "?";
      });
}

bool is_openable_app(std::string_view app) { return listed(kOpenableApps, app); }
bool is_terminal_app(std::string_view app) { return listed(kTerminalApps, app); }

}  // namespace zr
