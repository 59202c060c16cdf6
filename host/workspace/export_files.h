#pragma once
// Files the preview's export leaves for the user: named by what they show and when, never
// replacing a file already there, and never seen half-written.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/module.h"

namespace zhost {

// The project folder that screenshots land in.
inline constexpr std::string_view kExportsFolder = "exports";

// Whether a project path (relative, with "/") is one of the export's own files: anything in the
// exports folder, or a PDF named by `dated_name` at the project's top. Such files are for the
// user only: the preview never serves them and publishing never ships them.
bool is_export_path(std::string_view relative);

// "<stem> 2025-03-01 09-30-15.<ext>" in local time; no colons, which Finder shows as slashes.
std::string dated_name(const std::string& stem, const std::string& ext,
                       std::chrono::system_clock::time_point at);

// What a page is called in a file name: the last segment of its path without extension, or
// `fallback` for the site's root and index pages.
std::string page_stem(const std::string& url_path, const std::string& fallback);

// Writes `bytes` to `folder/name`, or "name (2)", "name (3)"… when that exists already. The
// file appears whole or not at all. Gives the path written.
Result<std::filesystem::path> save_new_file(const std::filesystem::path& folder,
                                            const std::string& name, std::string_view bytes);

// The number of pages a PDF declares in its page tree; 0 when it declares none.
int pdf_page_count(std::string_view pdf);

}  // namespace zhost
