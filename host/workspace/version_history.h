#pragma once
// A project's version history kept on this computer with git: the repository lives in the
// application's data folder and its working tree is the project folder, so a project that is
// a git repository of its own is never touched. Keys files (.env…) and service folders are
// excluded, so they never enter a version. Not thread-safe: one thread uses a VersionHistory.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

struct git_repository;

namespace zhost {

struct Version {
  std::string sha, at, message, author;  // author: "agent", "user" or "restore"
  std::size_t added = 0, removed = 0, files = 0;
};

struct ChangedFile {
  std::string status;  // "A", "D", "M" or "R"
  std::string path;
};

// How a transfer to a remote ended: "ok", "conflict" (the remote has history of its own,
// which is never overwritten) or "error".
struct PushResult {
  std::string state, text;
};

class VersionHistory {
 public:
  // Opens the repository at `git_dir`, creating it on first use.
  static Result<std::unique_ptr<VersionHistory>> open(const std::filesystem::path& git_dir,
                                                      const std::filesystem::path& worktree);
  ~VersionHistory();

  // The new version's id, or nothing when the project has not changed since the last one.
  Result<std::optional<std::string>> save(const std::string& message, const std::string& author);
  Result<std::vector<Version>> versions(std::size_t limit);
  Result<std::vector<ChangedFile>> files(const std::string& sha);
  // Unified diff of one file of a version against the version before it.
  Result<std::string> diff(const std::string& sha, const std::string& file);
  // Saves the current state first, then makes the project what it was in `sha` as a new
  // version, so nothing is lost. Returns the new version's id.
  Result<std::string> restore(const std::string& sha);
  // Sends the history to `url` without force; `user` and `token` answer a password request.
  PushResult push(const std::string& url, const std::string& user, const std::string& token);

 private:
  explicit VersionHistory(git_repository* repo) : repo_(repo) {}
  git_repository* repo_;
};

}  // namespace zhost
