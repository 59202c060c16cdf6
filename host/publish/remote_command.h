#pragma once
// Commands run on the user's server through ssh. The remote side hands the command line to the
// login shell, so every path in it is quoted for that shell; nothing typed by the user is ever
// read by it as syntax.

#include <string>
#include <string_view>
#include <vector>

namespace zhost::publish {

// `s` as one word of a POSIX shell: inside single quotes, each ' written as '\''.
std::string shell_quote(std::string_view s);

// A remote command that runs the fixed `script` with `sh -c`, `args` as its positional
// parameters $1, $2, …: what the user typed reaches the script as values, never as its text.
std::string remote_script(std::string_view script, const std::vector<std::string>& args);

// The folders the upload goes through, beside the site's own folder.
struct RemoteFolders {
  std::string site;      // what the web server shows
  std::string incoming;  // the new version while it uploads
  std::string previous;  // the old version for the moment of the swap
};
RemoteFolders remote_folders(const std::string& site);

// Makes the parent folder, clears an upload a stop left behind, and prints "zr-site" when a
// site is there already and "zr-no-rsync" when the server has no rsync.
std::string remote_prepare_command(const RemoteFolders& f);

// Puts the uploaded version in place of the old one with two renames in one command, then
// removes the old one: the site is the old version or the new one, never a mixture.
std::string remote_swap_command(const RemoteFolders& f);

}  // namespace zhost::publish
