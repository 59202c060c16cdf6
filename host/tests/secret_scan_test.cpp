// Which chat messages hold a key back: known key shapes, private key blocks, long random tokens
// and password pairs; and never ordinary prose, commit hashes, UUIDs, paths or addresses.
#include "workspace/secret_scan.h"

#include <gtest/gtest.h>

namespace zhost {
namespace {

struct Case {
  const char* text;
  std::vector<std::string> kinds;  // what is found, in order
};

TEST(SecretScan, FindsKeysAndLeavesOrdinaryTextAlone) {
  const std::vector<Case> cases = {
      {"вот ключ sk-proj-Abc123DEF456ghi789JKL012mno345 для бота", {"ключ OpenAI"}},
      {"sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWxYz0123456789", {"ключ Anthropic"}},
      {"токен ghp_1234567890abcdefABCDEF1234567890abcd", {"токен GitHub"}},
      {"glpat-AbCdEf1234567890XyZw", {"токен GitLab"}},
      {"Stripe: sk_live_51Habcdefghijklmnop1234", {"ключ Stripe"}},
      {"AKIAIOSFODNN7EXAMPLE", {"ключ AWS"}},
      {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAA\n-----END OPENSSH PRIVATE "
       "KEY-----",
       {"закрытый ключ"}},
      {"подключись: password=Sup3r$ecret и всё", {"пароль"}},
      {"DB_PASSWORD: hunter22", {}},  // "password" inside a longer word is a variable name
      {"db password: hunter22", {"пароль"}},
      {"api_key=9f8e7d6c5b4a39281706", {"секрет"}},
      {"вот токен Zx8Kq2Lm9Np4Rs7Tv1Wy3Ab6Cd0Ef5Gh8Jk2 держи", {"токен"}},
      {"два: ghp_aaaaBBBBccccDDDDeeeeFFFFgggg1234567890 и "
       "ghp_zzzzYYYYxxxxWWWWvvvvUUUUtttt0987654321",
       {"токен GitHub", "токен GitHub"}},
      // No false alarms.
      {"Сделай, пожалуйста, лендинг для пекарни: тёплые цвета, меню и форма заказа.", {}},
      {"откати коммит 3f2a9c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a39", {}},
      {"id 123e4567-e89b-12d3-a456-426614174000 не найден", {}},
      {"файл src/components/HeaderNavigationMenuItem.tsx", {}},
      {"https://example.com/docs/getting-started/installation", {}},
      {"AbstractSingletonProxyFactoryBeanConfigurationManager", {}},
      {"пароль от почты скажу позже", {}},
      {"sk-short", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> kinds;
    for (const FoundSecret& f : find_secrets(c.text)) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, c.kinds) << c.text;
  }
}

TEST(SecretScan, ReplacesValuesWithNamesAndNeverShowsThemWhole) {
  const std::string key = "sk-proj-Abc123DEF456ghi789JKL012mno345";
  const std::string text = "ключ " + key + ", пароль: hunter22!";
  auto found = find_secrets(text);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "OPENAI_API_KEY");
  EXPECT_EQ(found[1].name, "PASSWORD");
  EXPECT_EQ(found[0].preview.find(key), std::string::npos);
  EXPECT_EQ(found[1].preview.find("hunter22"), std::string::npos);
  EXPECT_EQ(replace_secrets(text, found, {"BOT_KEY", ""}), "ключ BOT_KEY, пароль: PASSWORD");
  auto two = find_secrets(
      "a ghp_aaaaBBBBccccDDDDeeeeFFFFgggg1234567890 b ghp_zzzzYYYYxxxxWWWWvvvvUUUUtttt0987654321");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].name, "GITHUB_TOKEN_2");
}

}  // namespace
}  // namespace zhost
