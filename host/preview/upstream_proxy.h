#pragma once
// Passes a browser's request to the project's dev server and its answer back: HTML pages get
// the intermediary's script, everything else streams through untouched (event streams too).
// Requests are made to look as if the browser had asked the dev server itself, so that dev
// servers that check Host or Origin serve them.

#include <httplib.h>

#include <atomic>
#include <string>

namespace zhost::preview {

// The dev server, always on a loopback address.
struct Upstream {
  std::string ip;  // "127.0.0.1" or "::1": whichever the server answers on
  int port = 0;
  // The origin the dev server believes it has: "http://localhost:PORT".
  std::string origin() const { return "http://localhost:" + std::to_string(port); }
};

// Headers for the dev server: hop-by-hop headers and the server library's own bookkeeping are
// dropped, compression is not asked for (the page must stay readable for the script), and Host,
// Origin and Referer that name `own_origin` (the intermediary) name the dev server instead.
httplib::Headers upstream_request_headers(const httplib::Headers& in, const Upstream& up,
                                          const std::string& own_origin);

// Headers for the browser: hop-by-hop headers and the length (the body is re-framed) are
// dropped; a redirect to the dev server's own origin stays on the intermediary.
httplib::Headers browser_response_headers(const httplib::Headers& in, const Upstream& up);

// Answers `req` from the dev server. `stopping` ends a long stream when the server shuts down.
void forward_to_upstream(const Upstream& up, const std::string& own_origin,
                         const httplib::Request& req, httplib::Response& res,
                         const std::atomic<bool>& stopping);

}  // namespace zhost::preview
