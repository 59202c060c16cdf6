#pragma once
// The script that the intermediary puts into every previewed HTML page: it answers the window's
// `kv` messages (picking, design mode, pins, where the page is).

#include <string_view>

namespace zhost::preview {

std::string_view kv_script();

}  // namespace zhost::preview
