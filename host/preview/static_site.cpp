/*
 * Maps a decoded request path to a file of the project or a redirect, and picks the Content-Type
 * for a file. split_path rejects any hidden, service or malformed segment before the disk is
 * touched. confined then canonicalises the result and checks again that it stays under root and
 * passes no hidden component, which catches symbolic links, and regular_file adds the regular-file
 * and export checks. resolve_static tries a folder (redirect or its index.html), then the file
 * itself, then the same name with ".html".
 */
#include "preview/static_site.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "workspace/export_files.h"

namespace zhost::preview {
namespace fs = std::filesystem;
namespace {

// Never created, touched or shown by the application; never part of the site either.
constexpr std::array<std::string_view, 6> kServiceNames = {".git",   "dist",      ".next",
                                                           ".turbo", ".DS_Store", "node_modules"};

// Any leading dot is hidden, which also covers "..".
bool hidden_segment(std::string_view seg) {
  return seg.empty() || seg.front() == '.' ||
         std::find(kServiceNames.begin(), kServiceNames.end(), seg) != kServiceNames.end();
}

// "/css//site.css/" gives {"css", "site.css"}, "/" gives an empty list (the root), and "/a/../b"
// or a path without a leading slash gives nothing.
std::optional<std::vector<std::string>> split_path(std::string_view url_path) {
  if (url_path.empty() || url_path.front() != '/') return std::nullopt;
  std::vector<std::string> segs;
  std::size_t at = 1;
  // The "<=" lets the last segment after the final slash be read; at then passes size + 1 and the
  // loop ends.
  while (at <= url_path.size()) {
    std::size_t slash = url_path.find('/', at);
    if (slash == std::string_view::npos) slash = url_path.size();
    const std::string_view seg = url_path.substr(at, slash - at);
    at = slash + 1;
    if (seg.empty() || seg == ".") continue;
    // Backslashes and NUL bytes are refused outright, as another spelling of a separator or a
    // truncated name.
    if (seg.find('\0') != std::string_view::npos || seg.find('\\') != std::string_view::npos) {
      return std::nullopt;
    }
    if (hidden_segment(seg)) return std::nullopt;  // ".." too
    segs.emplace_back(seg);
  }
  return segs;
}

// The canonical form of `p` when it exists and lies inside `root` without passing through a
// hidden or service folder (a link may lead into one).
std::optional<fs::path> confined(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  // canonical needs the path to exist and resolves every link, so a missing file ends here.
  const fs::path real = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  auto r = root.begin();
  auto c = real.begin();
  // Compared component by component, so "/site2" is not taken as inside "/site"; root must be
  // canonical too for this to match.
  for (; r != root.end(); ++r, ++c) {
    if (c == real.end() || *r != *c) return std::nullopt;
  }
  // Only the components below root are checked, since a link inside the site may land in ".git" or
  // "node_modules".
  for (; c != real.end(); ++c) {
    if (hidden_segment(c->string())) return std::nullopt;
  }
  return real;
}

// Exported PDFs and screenshots are the user's, not the site's.
std::optional<fs::path> regular_file(const fs::path& root, const fs::path& p) {
  auto real = confined(root, p);
  std::error_code ec;
  if (!real || !fs::is_regular_file(*real, ec)) return std::nullopt;
  // The export check works on the root-relative path with forward slashes.
  if (is_export_path(real->lexically_relative(root).generic_string())) return std::nullopt;
  return real;
}

// Keeps letters, digits and the URI path characters; any other byte becomes %XX. A space gives
// "%20", and "é" in UTF-8 gives "%C3%A9".
std::string encode_segment(std::string_view seg) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : seg) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) ||
        std::string_view("-._~!$&'()*+,;=:@").find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

StaticTarget resolve_static(const fs::path& root, std::string_view url_path) {
  const auto segs = split_path(url_path);
  if (!segs) return {};
  fs::path p = root;
  for (const auto& s : *segs) p /= s;

  std::error_code ec;
  if (auto real = confined(root, p); real && fs::is_directory(*real, ec)) {
    // "/docs" for a folder is redirected to "/docs/" so that relative links in its index resolve
    // against the folder.
    if (url_path.back() != '/') {
      // Built from the clean segments: a request for "//host" must not redirect off the site.
      std::string loc = "/";
      for (const auto& s : *segs) loc += encode_segment(s) + "/";
      return {StaticTarget::Kind::redirect, {}, loc};
    }
    // Goes through regular_file, so an index that is a link out of the site is refused like any
    // other file.
    if (auto index = regular_file(root, p / "index.html")) {
      return {StaticTarget::Kind::file, *index, {}};
    }
    // A folder without an index is not found; no listing is ever produced.
    return {};
  }
  if (auto file = regular_file(root, p)) return {StaticTarget::Kind::file, *file, {}};
  // "/about" for about.html, as most static hosts do.
  if (!segs->empty() && !fs::path(segs->back()).has_extension()) {
    fs::path html = p;
    html += ".html";
    if (auto file = regular_file(root, html)) return {StaticTarget::Kind::file, *file, {}};
  }
  return {};
}

std::string content_type_for(const fs::path& file) {
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html"},        {".htm", "text/html"},
      {".css", "text/css"},          {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".json", "application/json"},
      {".map", "application/json"},  {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain"},        {".md", "text/plain"},
      {".csv", "text/csv"},          {".xml", "application/xml"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},
      {".avif", "image/avif"},       {".ico", "image/x-icon"},
      {".bmp", "image/bmp"},         {".woff", "font/woff"},
      {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
      {".otf", "font/otf"},          {".mp4", "video/mp4"},
      {".webm", "video/webm"},       {".ogg", "audio/ogg"},
      {".mp3", "audio/mpeg"},        {".wav", "audio/wav"},
      {".m4a", "audio/mp4"},         {".pdf", "application/pdf"},
      {".wasm", "application/wasm"}, {".glb", "model/gltf-binary"},
      {".gltf", "model/gltf+json"},
  };
  // Lower-cased first, so "PHOTO.JPG" matches ".jpg" and gives image/jpeg.
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& e : kTypes) {
    if (e.ext == ext) {
      std::string type(e.type);
      // Textual types get a charset: ".svg" gives "image/svg+xml; charset=utf-8", while ".png"
      // stays "image/png".
      const bool text = type.rfind("text/", 0) == 0 || type == "application/json" ||
                        type == "image/svg+xml" || type == "application/xml" ||
                        type == "application/manifest+json" || type == "model/gltf+json";
      return text ? type + "; charset=utf-8" : type;
    }
  }
  // Any extension not in the table, or none, is served as raw bytes.
  return "application/octet-stream";
}

}  // namespace zhost::preview
