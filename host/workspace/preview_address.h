#pragma once
// The address of a previewed page that the host may render: only the preview servers of this
// machine. Anything else would let a message make the host fetch (and store) a foreign page.

#include <chrono>
#include <optional>
#include <string>

#include "base/module.h"

namespace zhost {

struct PageAddress {
  std::string url;   // what the browser loads
  std::string host;  // "127.0.0.1", "localhost" or "::1"
  int port = 80;
};

// `origin` is the preview's address (a typed one may carry a path); `path` is the page the
// preview shows now, path and query, and replaces the origin's own.
Result<PageAddress> preview_page_address(const std::string& origin,
                                         const std::optional<std::string>& path);

// Whether something accepts connections there: a browser would otherwise render its own
// "cannot be reached" page and the export would pass for a success.
Status preview_answers(const PageAddress& address, std::chrono::milliseconds limit);

inline constexpr const char* kNotLocalPreview =
    "сохранить можно только страницу предпросмотра на этом компьютере (127.0.0.1 или localhost)";

}  // namespace zhost
