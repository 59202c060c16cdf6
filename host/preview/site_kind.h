#pragma once
// What a project folder offers to preview: a dev server (package.json with a "dev" script), a
// plain site (index.html at the top), or nothing yet.

#include <filesystem>

#include "base/module.h"

namespace zhost::preview {

enum class SiteKind { none, plain, dev };

// Fails with a text for the window only when package.json is unreadable and nothing else can
// be served.
Result<SiteKind> site_kind(const std::filesystem::path& root);

}  // namespace zhost::preview
