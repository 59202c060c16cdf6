#pragma once
// What ssh and rsync said when they failed, told in Russian, with the program's own line kept
// in brackets so an administrator can search for it.

#include <string>

namespace zhost::publish {

// True when ssh refused the server because its key is not in known_hosts yet.
bool unknown_host_key(const std::string& output);

// `output` is what ssh or rsync printed, `exit_code` how it ended.
std::string ssh_error_text(const std::string& output, int exit_code);

}  // namespace zhost::publish
