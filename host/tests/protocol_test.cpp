// The host as the application sees it: start-up answers, bad input, refusals of everything that
// needs the maker's service.
#include <gtest/gtest.h>

#include "host_process.h"
#include "testing/temp_home.h"

namespace zhost {
namespace {

using test::HostProcess;
using test::json;
using test::of_type;
using zr::testing::TempHome;

// Returns the position of the first message of that type, or the list's size when none came. The
// size is past every real index, so the ASSERT_LT below fails when the account message is missing
// rather than passing by accident.
std::size_t index_of(const std::vector<json>& list, const std::string& type) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].value("type", "") == type) return i;
  return list.size();
}

TEST(Protocol, StartUpAnswersMakeBothPagesUsable) {
  TempHome home;
  HostProcess host(home.home());
  host.send({{"type", "shell.ready"}});
  // received() is read only after shell.sessions has arrived, and the order check below relies on
  // the account and projects answers having come by then.
  ASSERT_FALSE(host.wait_type("shell.sessions").is_null());
  auto got = host.received();
  // Who is signed in comes first, so the sign-in card never shows.
  ASSERT_LT(index_of(got, "shell.account"), index_of(got, "shell.projects"));
  json account = got[index_of(got, "shell.account")];
  EXPECT_EQ(account["signedIn"], true);
  EXPECT_FALSE(account["email"].get<std::string>().empty());
  EXPECT_EQ(host.wait_type("shell.projects")["current"], "");
  EXPECT_EQ(host.wait_type("shell.aboutInfo")["version"], "2.0.20");

  // Only messages past this count answer the page's ready. Passing the count to wait_type keeps an
  // earlier message of the same type from matching.
  std::size_t mark = host.count();
  host.send({{"type", "ready"}});
  json tariff = host.wait_type("tariff", mark);
  EXPECT_EQ(tariff["level"], "none");
  EXPECT_TRUE(host.wait_type("kinds", mark)["items"].is_array());
  EXPECT_EQ(host.wait_type("mode", mark)["permissionMode"], "default");
  EXPECT_TRUE(host.wait_type("settings", mark).contains("textSize"));
  EXPECT_FALSE(host.wait_type("identity", mark).is_null());
  json tabs = host.wait_type("tabs", mark);
  // The active conversation id comes from the tabs message, and the shell.view message must name
  // the same sid.
  std::string sid = tabs["active"];
  ASSERT_FALSE(sid.empty());
  EXPECT_EQ(tabs["items"][0]["title"], "Новая беседа");
  // A new conversation: the start screen, and the window follows its events.
  EXPECT_FALSE(host.wait_type("reset", mark).is_null());
  EXPECT_EQ(host.wait_type("shell.view", mark)["sid"], sid);
}

TEST(Protocol, BadInputIsDroppedAndTheHostGoesOn) {
  TempHome home;
  HostProcess host(home.home());
  // Each line is broken in its own way: not JSON, not an object, a type that is not a string or is
  // missing, an unknown type, fields of the wrong type or missing, a path with '..', and an rpc
  // reply nobody asked for.
  for (const char* line :
       {"garbage", "[1,2]", "{\"type\":5}", "{\"type\":", "", "   ",
        "{\"type\":\"no.such.type\",\"password\":\"hunter22\"}",
        "{\"type\":\"shell.listFiles\",\"dir\":{\"x\":1}}", "{\"type\":\"shell.readFile\"}",
        "{\"type\":\"switchTab\",\"id\":[]}", "{\"type\":\"shell.openSession\",\"id\":\"../../x\"}",
        "{\"rpcResult\":\"h999\",\"ok\":true}",
        "{\"type\":\"shell.writeFile\",\"path\":5,\"text\":null}"})
    host.send_raw(line);
  // A valid message after the junk still gets its answer, which shows the host kept reading.
  host.send({{"type", "shell.ready"}});
  EXPECT_FALSE(host.wait_type("shell.projects").is_null());
  EXPECT_EQ(host.close_and_wait(), 0);  // the log is complete once the host has ended
  std::string log = host.log();
  // The unknown type shows up in the log, so the bad lines were seen rather than silently lost.
  EXPECT_NE(log.find("no.such.type"), std::string::npos);
  EXPECT_EQ(log.find("hunter22"), std::string::npos);  // types are logged, never contents
}

TEST(Protocol, WhatNeedsTheServiceIsRefusedClearly) {
  TempHome home;
  HostProcess host(home.home());
  // Each case pairs a request with the answer type it should produce and a function that pulls the
  // error text out of that answer. The function returns empty when the answer is not in its error
  // form, so the find below fails.
  struct Case {
    json request;
    std::string answer_type;
    std::function<std::string(const json&)> text;
  } cases[] = {
      {{{"type", "shell.login"}, {"email", "a@b.c"}, {"password", "hunter22"}},
       "shell.auth",
       [](const json& m) { return m["stage"] == "error" ? m["text"].get<std::string>() : ""; }},
      {{{"type", "publish.db"}, {"name", "x"}},
       "publish.event",
       [](const json& m) {
         return m["ev"]["type"] == "db" ? m["ev"]["text"].get<std::string>() : "";
       }},
      {{{"type", "publish.start"}, {"name", "x"}, {"domain", ""}},
       "publish.event",
       [](const json& m) {
         return m["ev"]["type"] == "failed" ? m["ev"]["text"].get<std::string>() : "";
       }},
      {{{"type", "report.send"}, {"kind", "rating"}, {"text", "ok"}},
       "report.result",
       [](const json& m) { return m["ok"] == false ? m["error"].get<std::string>() : ""; }},
      {{{"type", "support.forum"}, {"path", "/"}},
       "error",
       [](const json& m) { return m["text"].get<std::string>(); }},
  };
  for (const auto& c : cases) {
    // Marking the count before each send makes wait_type skip answers to earlier cases of the same
    // type. Both publish requests answer with publish.event.
    std::size_t mark = host.count();
    host.send(c.request);
    json answer = host.wait_type(c.answer_type, mark);
    ASSERT_FALSE(answer.is_null()) << c.request.dump();
    EXPECT_NE(c.text(answer).find("без сервиса Zezodo"), std::string::npos) << answer.dump();
  }
  // The maker's server for version history likewise.
  std::size_t mark = host.count();
  // The temporary home is opened as the project, and shell.projects confirms it before the storage
  // request is sent.
  host.send({{"type", "shell.openProject"}, {"path", home.home().string()}});
  ASSERT_FALSE(host.wait_type("shell.projects", mark).is_null());
  host.send({{"type", "vcs.storage"}, {"storage", "zezodo"}, {"url", ""}, {"token", ""}});
  EXPECT_NE(host.wait_type("shell.vcs.error", mark)["text"].get<std::string>().find(
                "Сервер Zezodo недоступен"),
            std::string::npos);
  // The login case sent a password, and it must be absent from the log as well.
  EXPECT_EQ(host.log().find("hunter22"), std::string::npos);
}

}  // namespace
}  // namespace zhost
