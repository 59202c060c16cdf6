#pragma once
// The update manifest: {"version", "date", "notes", "url" (the download page), "packages":
// {"linux-x86_64": {"url", "size"}, …}}, signed as a whole (its ".minisig" beside it). What it
// means for the running version is decided here, without the network.

#include <optional>
#include <string>

#include "base/module.h"

namespace zhost::update {

struct Package {
  std::string url;
  long long size = 0;
};

struct Release {
  std::string version, date, notes, page;
  std::optional<Package> package;  // for this platform and architecture
};

Result<Release> parse_manifest(const std::string& text, const std::string& platform_key);

// The `shell.updateInfo` fields for a verified release: "available" when newer than `running`,
// "latest" when the same, a refusal when older.
json update_info(const Release& release, const std::string& running);

}  // namespace zhost::update
