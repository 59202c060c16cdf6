#pragma once
// Puts the intermediary's script tag into an HTML page: right after the opening <head> tag so
// it runs before the page's own scripts, else after <html>, else after the doctype (never before
// it, which would throw the page into quirks mode).

#include <string>
#include <string_view>

namespace zhost::preview {

// Address of the intermediary's script on every previewed site.
inline constexpr std::string_view kScriptPath = "/__zezodo/kv.js";

std::string script_tag();

std::string inject_script(std::string_view html, std::string_view tag);

// Whether a Content-Type names an HTML document.
bool is_html_type(std::string_view content_type);

}  // namespace zhost::preview
