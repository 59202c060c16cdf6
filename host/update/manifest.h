#pragma once
// The update manifest: {"version", "date", "notes", "url" (the download page), "important",
// "banner", "packages": {"linux-x86_64": {"url", "size", "sha256"}, …}}, signed as a whole (its
// ".minisig" beside it). What it means for the running version is decided here, without the
// network.

#include <optional>
#include <string>

#include "base/module.h"

namespace zhost::update {

struct Package {
  std::string url;
  long long size = 0;
  std::string sha256;  // lower-case hex; empty when the manifest gives none
};

struct Release {
  std::string version, date, notes, page;
  std::optional<Package> package;  // for this platform and architecture
  bool important = false;          // the chat shows a banner for it
  std::string banner;              // the banner's text; empty for the chat's own
};

Result<Release> parse_manifest(const std::string& text, const std::string& platform_key);

// The `shell.updateInfo` fields for a verified release: "available" when newer than `running`,
// "latest" when the same, a refusal when older.
json update_info(const Release& release, const std::string& running);

// The chat's `updateBanner` for an important release newer than `running`, else nothing.
std::optional<json> update_banner(const Release& release, const std::string& running);

}  // namespace zhost::update
