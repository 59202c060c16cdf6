#pragma once
// A login shell on a new pseudo-terminal, and ending it.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace zr {

struct ShellProcess {
  int master = -1;  // the controlling end, close-on-exec and non-blocking
  pid_t pid = -1;
};

// The shell to start: SHELL when set, else the login shell the user database records for the
// user when it can be run, else /bin/sh.
std::string choose_shell(const char* shell_var, const std::string& account_shell);

// The shell of `choose_shell` with "-l", TERM=xterm-256color, in `cwd` when that is an
// existing folder, else in the home folder. Fails with the system's text when the terminal cannot
// be made or the shell cannot be started.
Result<ShellProcess> start_shell(const std::string& cwd, std::uint16_t cols, std::uint16_t rows);

// Sets the terminal's size; the kernel tells the foreground program.
Status set_size(int master, std::uint16_t cols, std::uint16_t rows);

// Hangs up each shell, gives them about 200 ms, kills those still running and reaps them all.
void end_shells(const std::vector<pid_t>& pids);

}  // namespace zr
