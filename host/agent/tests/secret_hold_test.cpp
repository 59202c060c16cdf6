// A chat message with a key in it waits for the user's choice: saved under a name (the message
// then names it), sent without it, or taken back into the composer. The value reaches neither
// the agent nor the window's messages.
#include "agent/secret_hold.h"

#include <gtest/gtest.h>

#include "agent_fixture.h"

namespace zhost::agent {
namespace {

using testing::FakeWorkspace;
using testing::RecordingOutbox;
using testing::TempDir;

const std::string kKey = "sk-proj-Abc123DEF456ghi789JKL012mno345";

struct Fixture {
  TempDir folder;
  RecordingOutbox out;
  Worker worker{"тест"};
  FakeWorkspace workspace{folder.path()};
  std::vector<std::pair<std::string, std::string>> saved;  // name, value
  std::optional<std::string> save_error;
  std::vector<json> delivered;
  SecretHoldModule hold{
      out, worker, workspace,
      [this](const Project&, const std::string& name, const std::string& value) -> Status {
        if (save_error) return fail(*save_error);
        saved.emplace_back(name, value);
        return {};
      },
      [this](const json& m) { delivered.push_back(m); }};

  // A `send` is screened as the agent does it; the dialog's answers go to the module's handlers.
  void message(const json& m) {
    if (m["type"] == "send") {
      if (!hold.holds(m)) delivered.push_back(m);
    } else {
      EXPECT_TRUE(hold.handle(m));
    }
    worker.drain();
  }
  // Everything the window was sent, as one text.
  std::string all_sent() const { return json(out.all()).dump(); }
};

TEST(SecretHold, OrdinaryMessagesGoStraightOn) {
  Fixture f;
  json send = {{"type", "send"}, {"text", "Сделай лендинг для пекарни"}, {"mode", "agent"}};
  f.message(send);
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0], send);
  EXPECT_TRUE(f.out.all().empty());
  EXPECT_FALSE(f.hold.handle({{"type", "stop"}}));
}

TEST(SecretHold, SavedKeysAreNamedInTheMessage) {
  Fixture f;
  f.message({{"type", "send"},
             {"text", "бот с ключом " + kKey + ", пароль: hunter22!"},
             {"mode", "plan"}});
  EXPECT_TRUE(f.delivered.empty());
  auto found = f.out.of_type("shell.secretsFound");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["project"], true);
  ASSERT_EQ(found[0]["items"].size(), 2u);
  EXPECT_EQ(found[0]["items"][0]["kind"], "ключ OpenAI");
  EXPECT_EQ(found[0]["items"][0]["name"], "OPENAI_API_KEY");
  EXPECT_EQ(f.all_sent().find(kKey), std::string::npos);
  EXPECT_EQ(f.all_sent().find("hunter22"), std::string::npos);

  f.message({{"type", "secrets.save"}, {"names", {" BOT_KEY ", "DB_PASSWORD"}}});
  EXPECT_EQ(f.saved, (std::vector<std::pair<std::string, std::string>>{
                         {"BOT_KEY", kKey}, {"DB_PASSWORD", "hunter22!"}}));
  EXPECT_EQ(f.out.of_type("shell.secretsDone").size(), 1u);
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0]["text"], "бот с ключом ${BOT_KEY}, пароль: ${DB_PASSWORD}");
  EXPECT_EQ(f.delivered[0]["mode"], "plan");

  // Nothing waits any more.
  f.message({{"type", "secrets.strip"}});
  EXPECT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.out.of_type("shell.secretsError").size(), 1u);
}

TEST(SecretHold, StrippedOrCancelled) {
  Fixture f;
  const std::string text = "токен ghp_1234567890abcdefABCDEF1234567890abcd для деплоя";
  f.message({{"type", "send"}, {"text", text}});
  f.message({{"type", "secrets.strip"}});
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0]["text"], "токен [ключ не отправлен] для деплоя");
  EXPECT_TRUE(f.saved.empty());

  f.message({{"type", "send"}, {"text", text}});
  f.message({{"type", "secrets.cancel"}});
  EXPECT_EQ(f.delivered.size(), 1u);
  auto back = f.out.of_type("restoreInput");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]["text"], text);
  EXPECT_EQ(back[0]["sid"], "c1");
  EXPECT_EQ(f.out.of_type("shell.secretsDone").size(), 1u);  // only the strip's
}

TEST(SecretHold, RefusedSavesKeepTheMessageWaiting) {
  struct Case {
    const char* why;
    json names;
    bool project;
    std::optional<std::string> save_error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no project", {"KEY"}, false, {}, "Откройте или создайте проект"},
      {"bad name", {"ключ"}, true, {}, "Имя ключа — латинские заглавные буквы"},
      {"name missing", json::array(), true, {}, "Дайте имя каждому ключу."},
      {"keychain", {"KEY"}, true, "Ключ записан в .env, но копия…", "Ключ записан в .env"},
  };
  for (const Case& c : cases) {
    Fixture f;
    if (!c.project) f.workspace.forget_project();
    f.save_error = c.save_error;
    f.message({{"type", "send"}, {"text", "ключ " + kKey}});
    EXPECT_EQ(f.out.of_type("shell.secretsFound")[0]["project"], c.project) << c.why;
    f.message({{"type", "secrets.save"}, {"names", c.names}});
    auto errors = f.out.of_type("shell.secretsError");
    ASSERT_EQ(errors.size(), 1u) << c.why;
    EXPECT_EQ(errors[0]["text"].get<std::string>().rfind(c.text, 0), 0u) << c.why;
    EXPECT_TRUE(f.delivered.empty()) << c.why;
    // Still held: sent without the key after all.
    f.message({{"type", "secrets.strip"}});
    ASSERT_EQ(f.delivered.size(), 1u) << c.why;
    EXPECT_EQ(f.delivered[0]["text"], "ключ [ключ не отправлен]") << c.why;
  }
}

TEST(SecretHold, TwoKeysUnderOneNameAreRefused) {
  Fixture f;
  f.message({{"type", "send"},
             {"text",
              "a ghp_aaaaBBBBccccDDDDeeeeFFFFgggg1234567890 b "
              "ghp_zzzzYYYYxxxxWWWWvvvvUUUUtttt0987654321"}});
  f.message({{"type", "secrets.save"}, {"names", {"GH", "GH"}}});
  ASSERT_EQ(f.out.of_type("shell.secretsError").size(), 1u);
  EXPECT_TRUE(f.saved.empty());
}

}  // namespace
}  // namespace zhost::agent
