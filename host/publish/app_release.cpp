/*
 * Builds the names and shell commands for publishing a Node application as timestamped releases on
 * a remote server. pm2_name and release_name produce identifiers; each command builder passes a
 * fixed sh script to remote_script, with the folder, release and pm2 name as $1, $2 and $3.
 * Install and build run inside the release folder that prepare creates, and switch makes that
 * folder live or discard removes it.
 */
#include "publish/app_release.h"

#include <cctype>
#include <ctime>

#include "publish/remote_command.h"
#include "publish/site_files.h"

namespace zhost::publish {

namespace fs = std::filesystem;

std::string pm2_name(const Project& project) {
  std::string source = project.name;
  const json pkg = package_json(project.root);
  if (pkg.contains("name") && pkg["name"].is_string()) {
    std::string name = pkg["name"];
    // Only a scoped name such as "@scope/pkg" loses its scope, leaving "pkg"; a name without a
    // leading "@" keeps any slash, which then becomes "-" below.
    if (const std::size_t slash = name.find('/'); name.rfind('@', 0) == 0 && slash != name.npos)
      name = name.substr(slash + 1);
    if (!name.empty()) source = name;
  }
  std::string out;
  for (unsigned char c : source) {
    // Runs of other characters collapse to one "-", and none is added at the start, so "My App!"
    // becomes "my-app-", trimmed to "my-app" below.
    if (std::isalnum(c) || c == '_' || c == '.') out += static_cast<char>(std::tolower(c));
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  // A name of dots would read as a path to pm2; a leading "-" as an option.
  while (!out.empty() && (out.front() == '-' || out.front() == '.')) out.erase(0, 1);
  // Cut after the leading trim, so up to 40 useful characters remain; the trailing trim follows so
  // the cut cannot end on "-" or ".".
  out = out.substr(0, 40);
  while (!out.empty() && (out.back() == '-' || out.back() == '.')) out.pop_back();
  return out.empty() ? "app" : out;
}

bool has_lock_file(const Project& project) {
  // With the error_code overload, a missing or unreadable root gives false instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(project.root / "package-lock.json", ec) ||
         fs::is_regular_file(project.root / "npm-shrinkwrap.json", ec);
}

// Date and time in UTC, zero-padded, then three milliseconds digits, so names sort as text in time
// order whatever the host's zone.
std::string release_name(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  char out[40];
  std::snprintf(out, sizeof out, "%s-%03d", buf, static_cast<int>(ms));
  return out;
}

std::string app_prepare_command(const std::string& folder, const std::string& release) {
  // All missing tools are reported on one line and the script exits 0, so the caller reads the
  // output rather than the exit status. A folder counts as foreign only when it exists, has no
  // releases folder and is not empty. The release folder is made only when nothing was reported.
  static constexpr const char* script = R"sh(missing=
command -v rsync >/dev/null 2>&1 || missing="$missing zr-no-rsync"
command -v npm >/dev/null 2>&1 || missing="$missing zr-no-npm"
command -v pm2 >/dev/null 2>&1 || missing="$missing zr-no-pm2"
if [ -d "$1" ] && [ ! -d "$1/releases" ] && [ -n "$(ls -A -- "$1")" ]; then
  missing="$missing zr-not-app"
fi
if [ -n "$missing" ]; then echo "$missing"; exit 0; fi
mkdir -p -- "$1/releases/$2")sh";
  return remote_script(script, {folder, release});
}

std::string app_install_command(const std::string& folder, const std::string& release, bool ci) {
  // exec replaces the shell with npm, so npm's exit status is the command's.
  return remote_script(R"(cd -- "$1/releases/$2" && exec npm "$3")",
                       {folder, release, ci ? "ci" : "install"});
}

std::string app_build_command(const std::string& folder, const std::string& release) {
  return remote_script(R"(cd -- "$1/releases/$2" && exec npm run build)", {folder, release});
}

std::string app_switch_command(const std::string& folder, const std::string& release,
                               const std::string& name) {
  // The new link is made under a temporary name and renamed over current, with -T so current is
  // replaced as a file and not treated as a folder. back restores the previous target, or removes
  // current when there was none, and exits 1. The cleanup keeps the new release and the previous
  // one: readlink returned the relative "releases/…" form, which is the same form the glob yields.
  static constexpr const char* script = R"sh(cd -- "$1" || exit 1
previous=$(readlink current 2>/dev/null)
rm -f current.zr-new
ln -s "releases/$2" current.zr-new && mv -Tf current.zr-new current || exit 1
back() {
  rm -f current.zr-new
  if [ -n "$previous" ]; then
    ln -s "$previous" current.zr-new && mv -Tf current.zr-new current
  else
    rm -f current
  fi
  exit 1
}
if pm2 describe "$3" >/dev/null 2>&1; then
  pm2 reload "$3" --update-env || back
else
  pm2 start npm --name "$3" --cwd "$PWD/current" -- start || back
fi
pm2 save >/dev/null 2>&1 || echo zr-not-saved
for old in releases/*; do
  [ "$old" = "releases/$2" ] || [ "$old" = "$previous" ] || rm -rf -- "$old"
done)sh";
  return remote_script(script, {folder, release, name});
}

std::string app_discard_command(const std::string& folder, const std::string& release) {
  return remote_script(R"(rm -rf -- "$1/releases/$2")", {folder, release});
}

}  // namespace zhost::publish
