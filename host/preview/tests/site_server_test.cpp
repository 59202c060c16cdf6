// The intermediary serving a plain site, asked over real HTTP on 127.0.0.1.
#include "preview/site_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <vector>

#include "preview/loopback.h"
#include "testing/temp_dir.h"

namespace zhost::preview {
namespace {

// Fixture serving a temp site with a Cyrillic index page, a nested index, a ten-byte binary and a
// dot-file whose value no response may contain. Logged request lines are collected under a mutex.
class StaticServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site.write("index.html",
               "<!doctype html><html><head><title>Сайт</title></head><body>Привет</body></html>");
    site.write("docs/index.html", "<p>docs</p>");
    site.write("data.bin", std::string("0123456789"));
    site.write(".env", "API_KEY=secret");
    // The options are the site folder, no upstream and a per-line logger; the client connects to
    // whatever port the server picked.
    auto started = SiteServer::start({site.path(), std::nullopt, [this](std::string_view line) {
                                        std::lock_guard lock(mutex);
                                        lines.emplace_back(line);
                                      }});
    ASSERT_TRUE(started.ok()) << started.error();
    server = std::move(started.value());
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
  }

  zr::testing::TempDir site;
  std::unique_ptr<SiteServer> server;
  std::unique_ptr<httplib::Client> client;
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(StaticServerTest, PagesCarryTheScriptAndTheScriptIsServed) {
  auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The script tag goes right after <head>, before the page's own title, and HTML is labelled with
  // a UTF-8 charset.
  EXPECT_EQ(
      page->body,
      "<!doctype html><html><head><script src=\"/__zezodo/kv.js\"></script><title>Сайт</title>"
      "</head><body>Привет</body></html>");

  auto script = client->Get("/__zezodo/kv.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_NE(script->body.find("pickerReady"), std::string::npos);
  EXPECT_NE(script->body.find("function kvDescribe"), std::string::npos);
}

TEST_F(StaticServerTest, AnswersLikeAStaticHost) {
  struct Case {
    const char* target;
    int status;
    const char* header;  // checked header and value, when given
    const char* value;
  };
  // A folder without a trailing slash redirects and keeps the query, dot-files and percent-encoded
  // parent escapes are 404, and an unknown path gets an HTML 404.
  const Case cases[] = {
      {"/docs?x=1", 302, "Location", "/docs/?x=1"},
      {"/docs/", 200, "Cache-Control", "no-store"},
      {"/data.bin", 200, "Content-Type", "application/octet-stream"},
      {"/.env", 404, nullptr, nullptr},
      {"/%2e%2e/%2e%2e/etc/passwd", 404, nullptr, nullptr},
      {"/nothing", 404, "Content-Type", "text/html; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto r = client->Get(c.target);
    ASSERT_TRUE(r) << c.target;
    EXPECT_EQ(r->status, c.status) << c.target;
    if (c.header) {
      EXPECT_EQ(r->get_header_value(c.header), c.value) << c.target;
    }
    // Every case, redirects and 404 pages included, is checked for the dot-file's value.
    EXPECT_EQ(r->body.find("secret"), std::string::npos) << c.target;
  }
}

TEST_F(StaticServerTest, RangesOfFilesAreServed) {
  // The range is inclusive, so bytes 2 to 5 are four bytes of the ten-byte file, answered 206 with
  // the total size in Content-Range.
  auto r = client->Get("/data.bin", {{"Range", "bytes=2-5"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->body, "2345");
  EXPECT_EQ(r->get_header_value("Content-Range"), "bytes 2-5/10");
}

TEST_F(StaticServerTest, TheProjectsOwn404PageIsUsed) {
  // A 404.html at the root becomes the body of every 404; with no head tag in it, the script tag
  // goes in front of the whole body.
  site.write("404.html", "<p>нет такой</p>");
  auto r = client->Get("/missing");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "<script src=\"/__zezodo/kv.js\"></script><p>нет такой</p>");
}

TEST_F(StaticServerTest, RefusesRequestsAddressedToOtherNames) {
  // Names other than this machine's loopback names get 403 without the page; localhost in any
  // letter case and bracketed IPv6 loopback with a port are accepted.
  const std::pair<const char*, int> cases[] = {
      {"evil.example", 403}, {"evil.example:80", 403}, {"127.0.0.1.nip.io", 403},
      {"localhost", 200},    {"LOCALHOST:1234", 200},  {"[::1]:1234", 200},
  };
  for (const auto& [host, status] : cases) {
    auto r = client->Get("/", {{"Host", host}});
    ASSERT_TRUE(r) << host;
    EXPECT_EQ(r->status, status) << host;
    if (status == 403) {
      EXPECT_EQ(r->body.find("Привет"), std::string::npos) << host;
    }
  }
}

TEST_F(StaticServerTest, RequestsAreLoggedButTheScriptIsNot) {
  // The script request leaves no log line, so exactly one line is expected, holding method, path
  // and status of the 404.
  ASSERT_TRUE(client->Get("/__zezodo/kv.js"));
  ASSERT_TRUE(client->Get("/nothing"));
  server.reset();  // waits for the log of the last request
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("GET /nothing"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("404"), std::string::npos) << lines[0];
}

TEST(SiteServer, AMissingFolderIsAFailureNotAServer) {
  zr::testing::TempDir t;
  // A folder that does not exist makes start return an error instead of a server.
  auto r = SiteServer::start({t.path() / "gone", std::nullopt, nullptr});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "папка проекта не найдена");
}

TEST(LoopbackHost, OnlyThisMachinesNames) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"127.0.0.1:8080", true},
      {"localhost", true},
      {"[::1]", true},
      {"[::1", false},
      {"127.0.0.2", false},
      {"example.com", false},
      {"localhost.evil.com:80", false},
  };
  for (const auto& [host, want] : cases) EXPECT_EQ(loopback_host(host), want) << host;
}

}  // namespace
}  // namespace zhost::preview
