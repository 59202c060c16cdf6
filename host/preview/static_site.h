#pragma once
// Which file of the project answers a request path of the static preview. The site is the
// project folder and nothing else: no step out of it (by "..", by a symbolic link or by any
// other spelling), no hidden files (".env", ".git"), no service folders, nothing but regular
// files.

#include <filesystem>
#include <string>
#include <string_view>

namespace zhost::preview {

struct StaticTarget {
  enum class Kind { file, redirect, not_found };
  Kind kind = Kind::not_found;
  std::filesystem::path file;  // for `file`: canonical path inside the root
  std::string location;        // for `redirect`: the folder's path with its closing "/"
};

// `url_path` is the request's decoded path ("/", "/about", "/css/site.css"); `root` is the
// project's canonical folder.
StaticTarget resolve_static(const std::filesystem::path& root, std::string_view url_path);

// Content-Type for a file name, with charset=utf-8 for text.
std::string content_type_for(const std::filesystem::path& file);

}  // namespace zhost::preview
