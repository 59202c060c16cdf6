// The intermediary in front of a dev server: a stand-in dev server on 127.0.0.1, asked through
// the intermediary over real HTTP.
#include "preview/upstream_proxy.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "preview/port_probe.h"
#include "preview/site_server.h"

namespace zhost::preview {
namespace {

using namespace std::chrono_literals;

class FakeDevServer {
 public:
  FakeDevServer() {
    svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>dev</title></head><body>dev</body></html>",
                      "text/html; charset=utf-8");
    });
    svr.Get("/app.js", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("console.log('<head>')", "text/javascript");
    });
    svr.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("missing", "text/plain");
    });
    svr.Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
      // The redirect uses this server's absolute localhost address, which the proxy is expected to
      // turn into a path.
      res.set_redirect("http://localhost:" + std::to_string(port) + "/next?a=1", 302);
    });
    svr.Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("https://example.com/x", 302);
    });
    svr.Get("/gz", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      // Only the Content-Encoding header is checked downstream; the four bytes are not a full
      // compressed body.
      res.set_content(std::string("\x1f\x8b\x08\x00", 4), "application/javascript");
    });
    svr.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Joins method, body, the headers the proxy may rewrite and the raw target with | so one
      // string comparison checks them all.
      res.set_content(req.method + "|" + req.body + "|" + req.get_header_value("Host") + "|" +
                          req.get_header_value("Origin") + "|" + req.get_header_value("Referer") +
                          "|" + req.get_header_value("Accept-Encoding") + "|" +
                          req.get_header_value("X-Custom") + "|" + req.target,
                      "text/plain");
    });
    // An event stream: the second event is sent only after the client saw the first.
    svr.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "text/event-stream", [this](size_t offset, httplib::DataSink& sink) {
            // Offset 0 means nothing has been sent yet; after the first event the provider is
            // called again with a nonzero offset.
            if (offset == 0) return sink.write("data: 1\n\n", 9);
            std::unique_lock lock(mutex);
            // Waits up to five seconds for the release; on timeout, returning false ends the
            // response without the second event.
            if (!released.wait_for(lock, 5s, [this] { return release; })) return false;
            sink.write("data: 2\n\n", 9);
            sink.done();
            return true;
          });
    });
    // The port is known before the thread starts so routes and tests can use it, and the loop
    // below waits until the server is running so requests do not race startup.
    port = svr.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(1ms);
  }
  // Releasing before stop lets a provider blocked on the event wait return at once, so stop and
  // join do not sit out the five seconds.
  ~FakeDevServer() {
    {
      std::lock_guard lock(mutex);
      release = true;
      released.notify_all();
    }
    svr.stop();
    thread.join();
  }
  void release_second_event() {
    std::lock_guard lock(mutex);
    release = true;
    released.notify_all();
  }

  httplib::Server svr;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
};

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty site folder with the fake as upstream; URL encoding is off so the target reaches
    // the fake byte for byte, and the ten-second read timeout bounds the event-stream test.
    auto started = SiteServer::start({{}, Upstream{"127.0.0.1", dev.port}, nullptr});
    ASSERT_TRUE(started.ok()) << started.error();
    site = std::move(started.value());
    client = std::make_unique<httplib::Client>("127.0.0.1", site->port());
    client->set_read_timeout(10);
    client->set_url_encode(false);
  }

  FakeDevServer dev;
  std::unique_ptr<SiteServer> site;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ProxyTest, HtmlGetsTheScriptAndOtherContentPassesUntouched) {
  auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // Only the HTML response gets the script after <head>; the literal <head> in the JavaScript, the
  // 404 body and the gzip header pass unchanged, and the proxy also serves its own script.
  EXPECT_EQ(page->body,
            "<html><head><script src=\"/__zezodo/kv.js\"></script><title>dev</title></head>"
            "<body>dev</body></html>");
  auto js = client->Get("/app.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->body, "console.log('<head>')");
  EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript");
  auto gone = client->Get("/gone");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(gone->body, "missing");
  auto gz = client->Get("/gz");
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
  auto script = client->Get("/__zezodo/kv.js");
  ASSERT_TRUE(script);
  EXPECT_NE(script->body.find("pickerReady"), std::string::npos);
}

TEST_F(ProxyTest, TheDevServerSeesItselfAsTheOrigin) {
  const std::string own = site->origin();
  // Origin and Referer naming the intermediary are rewritten to the dev server's origin, Host
  // becomes localhost and the dev port, Accept-Encoding is forced to identity, and custom headers
  // and the raw query pass through.
  auto r = client->Post("/echo?q=a+b",
                        {{"Origin", own},
                         {"Referer", own + "/page"},
                         {"X-Custom", "kept"},
                         {"Accept-Encoding", "gzip, br"}},
                        "payload", "text/plain");
  ASSERT_TRUE(r);
  const std::string dev_origin = "http://localhost:" + std::to_string(dev.port);
  EXPECT_EQ(r->body, "POST|payload|localhost:" + std::to_string(dev.port) + "|" + dev_origin + "|" +
                         dev_origin + "/page|identity|kept|/echo?q=a+b");
}

TEST_F(ProxyTest, RedirectsToTheDevServerStayOnTheIntermediary) {
  // A Location on the dev server's own origin is shortened to a path on the intermediary; one on
  // another host is left as is.
  auto r = client->Get("/moved");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->get_header_value("Location"), "/next?a=1");
  auto away = client->Get("/elsewhere");
  ASSERT_TRUE(away);
  EXPECT_EQ(away->get_header_value("Location"), "https://example.com/x");
}

TEST_F(ProxyTest, EventStreamsArePassedAsTheyComeNotWhenTheyEnd) {
  std::string seen;
  // The receiver releases the second event only after the first arrived, so the full text shows up
  // only if the proxy forwards chunks before the upstream response ends; otherwise the fake gives
  // up after five seconds.
  auto r = client->Get("/events", [&](const char* data, size_t n) {
    seen.append(data, n);
    if (seen == "data: 1\n\n") dev.release_second_event();
    return true;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/event-stream");
  EXPECT_EQ(seen, "data: 1\n\ndata: 2\n\n");
}

TEST(ProxyDown, AnUnreachableDevServerGivesAPageSayingSo) {
  // free_port gives a port with nothing listening, so the proxy's upstream connection fails and it
  // answers 502 with its own page.
  const auto port = free_port();
  ASSERT_TRUE(port.ok());
  auto started = SiteServer::start({{}, Upstream{"127.0.0.1", port.value()}, nullptr});
  ASSERT_TRUE(started.ok());
  httplib::Client client("127.0.0.1", started.value()->port());
  auto r = client.Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 502);
  EXPECT_NE(r->body.find("Сервер разработки не ответил"), std::string::npos);
}

TEST(ProxyHeaders, HopByHopAndLibraryHeadersNeverReachTheDevServer) {
  const Upstream up{"127.0.0.1", 5173};
  // Hop-by-hop headers, httplib's REMOTE_ADDR and LOCAL_PORT entries and Content-Length are
  // dropped; Host is replaced and Accept-Encoding identity added at the end.
  const httplib::Headers in = {{"Connection", "keep-alive"},
                               {"Keep-Alive", "5"},
                               {"Upgrade", "h2c"},
                               {"REMOTE_ADDR", "127.0.0.1"},
                               {"LOCAL_PORT", "1"},
                               {"Host", "127.0.0.1:4000"},
                               {"Content-Length", "7"},
                               {"Accept", "*/*"},
                               {"Origin", "http://127.0.0.1:40001"},
                               {"Referer", "http://127.0.0.1:4000/a"},
                               {"Cookie", "a=1"}};
  // The Origin differs from the intermediary's origin by one extra port digit, so it is kept,
  // while the Referer starts with that origin and is rewritten.
  const auto out = upstream_request_headers(in, up, "http://127.0.0.1:4000");
  const httplib::Headers want = {{"Accept", "*/*"},
                                 {"Origin", "http://127.0.0.1:40001"},  // not ours: kept
                                 {"Referer", "http://localhost:5173/a"},
                                 {"Cookie", "a=1"},
                                 {"Host", "localhost:5173"},
                                 {"Accept-Encoding", "identity"}};
  EXPECT_EQ(out, want);
}

TEST(ProxyHeaders, LocationsOnTheDevServerBecomePaths) {
  const Upstream up{"::1", 3000};
  const std::pair<const char*, const char*> cases[] = {
      {"http://localhost:3000/a/b?c", "/a/b?c"},
      {"http://127.0.0.1:3000", "/"},
      {"http://[::1]:3000?x=1", "/?x=1"},
      {"http://localhost:30001/a", "http://localhost:30001/a"},
      {"/relative", "/relative"},
      {"https://localhost:3000/a", "https://localhost:3000/a"},
  };
  for (const auto& [loc, want] : cases) {
    const auto out = browser_response_headers({{"Location", loc},
                                               {"Transfer-Encoding", "chunked"},
                                               {"Content-Length", "3"},
                                               {"Set-Cookie", "s=1"}},
                                              up);
    EXPECT_EQ(out, (httplib::Headers{{"Location", want}, {"Set-Cookie", "s=1"}})) << loc;
  }
}

}  // namespace
}  // namespace zhost::preview
