/*
 * Builds the text of commands sent to the user's server: quoting for the remote shell, a fixed
 * script with its arguments, the upload's side folders, and the prepare and swap steps run before
 * and after rsync. Every path goes through shell_quote before it joins a command.
 */
#include "publish/remote_command.h"

namespace zhost::publish {

std::string shell_quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    // Inside single quotes nothing is special except the quote itself, so it closes, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string remote_script(std::string_view script, const std::vector<std::string>& args) {
  // The trailing sh fills $0, so the first of args lands in $1.
  std::string out = "sh -c " + shell_quote(script) + " sh";
  for (const std::string& a : args) out += " " + shell_quote(a);
  return out;
}

RemoteFolders remote_folders(const std::string& site) {
  return {site, site + ".zr-new", site + ".zr-old"};
}

namespace {

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A bare name has no parent in the path, so its folder is the remote login folder, written as a
  // dot.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string remote_prepare_command(const RemoteFolders& f) {
  const std::string site = shell_quote(f.site), incoming = shell_quote(f.incoming);
  return "mkdir -p -- " + shell_quote(parent_of(f.site)) + " && rm -rf -- " + incoming +
         " && { if [ -d " + site + " ]; then echo zr-site; fi; " +
         "command -v rsync >/dev/null 2>&1 || echo zr-no-rsync; }";
}

std::string remote_swap_command(const RemoteFolders& f) {
  const std::string site = shell_quote(f.site), incoming = shell_quote(f.incoming),
                    previous = shell_quote(f.previous);
  // Should the second rename fail, the old version goes back where it was.
  return "rm -rf -- " + previous + " && { if [ -e " + site + " ]; then mv -- " + site + " " +
         previous + " || exit 1; fi; } && { mv -- " + incoming + " " + site + " || { if [ -e " +
         previous + " ]; then mv -- " + previous + " " + site + "; fi; exit 1; }; } && rm -rf -- " +
         previous;
}

}  // namespace zhost::publish
