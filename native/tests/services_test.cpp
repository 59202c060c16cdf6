/*
 * Tests handle_rpc, which checks a request's params and then asks the platform to act. serve runs
 * one request against a fresh RecordingPlatform. It returns "ok" with the JSON result or the
 * failure text, together with the first platform call. This shows each refused request never
 * reached the platform. Cases cover trash, reveal, openWith, open.url, secret storage and unknown
 * method names.
 */
#include <gtest/gtest.h>

#include "core/rpc.h"
#include "testing/recording_platform.h"
#include "testing/temp_home.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// "ok <value>" or the failure text, and the platform call it made, if any.
std::pair<std::string, std::string> serve(const std::string& method, const json& params) {
  testing::RecordingPlatform platform;
  const auto outcome = handle_rpc(platform, method, params);
  // A new platform per request means calls() holds only this request's calls, and only the first
  // one is kept.
  const auto calls = platform.calls();
  return {outcome ? "ok " + outcome.value().dump() : outcome.error(),
          calls.empty() ? "" : calls.front()};
}

TEST(HostServices, TrashTakesOnlyProjectFolders) {
  testing::TempHome t;
  const auto& h = t.home();
  for (const char* folder :
       {"Zezodo/site", "Documents/site", "Desktop", ".config/app", "Library/Application Support/x",
        "Library/Mobile Documents/com~apple~CloudDocs/site", "Library/CloudStorage/Drive/site",
        "Projects/site", "Developer/app"}) {
    t.folder(folder);
  }
  t.file("notes.txt");
  // One link points at a protected folder and one at a project folder, so the decision must follow
  // links to the real path.
  fs::create_directory_symlink(h / "Documents", h / "docs-link");
  fs::create_directory_symlink(h / "Zezodo/site", h / "site-link");

  const std::string refused = "эту папку в Корзину не убираем — это не папка проекта";
  const std::string outside = "в Корзину убираются только папки внутри домашней";
  // The folders that hold projects, Desktop, the cloud storage roots and home itself are refused,
  // while a folder inside them passes. Projects itself passes, while anything under .config or
  // Library/Application Support is refused, and so is a plain file. Paths outside home, missing
  // paths and the empty path get the second text instead.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {h / "Zezodo/site", "ok null"},
      {h / "Documents/site", "ok null"},
      {h / "Projects", "ok null"},
      {h / "Developer/app", "ok null"},
      {h / "Library/Mobile Documents/com~apple~CloudDocs/site", "ok null"},
      {h / "Library/CloudStorage/Drive/site", "ok null"},
      {h / "site-link", "ok null"},  // the real folder is what is judged and moved
      {h / "Zezodo", refused},
      {h / "Documents", refused},
      {h / "Desktop", refused},
      {h / "docs-link", refused},
      {h / "Developer", refused},
      {h / ".config/app", refused},
      {h / "Library/Application Support/x", refused},
      {h / "Library/Mobile Documents/com~apple~CloudDocs", refused},
      {h / "Library/CloudStorage/Drive", refused},
      {h / "notes.txt", refused},
      {h, refused},
      {t.outside(), outside},
      {h / "missing", outside},
      {"", outside},
  };
  for (const auto& [path, expected] : cases) {
    const auto [text, call] = serve("trash", {{"path", path.string()}});
    EXPECT_EQ(text, expected) << path;
    if (expected == "ok null") {
      // The platform receives the canonical path, so the link case moves the real folder.
      EXPECT_EQ(call, "trash " + fs::canonical(path).string()) << path;
    } else {
      EXPECT_EQ(call, "") << path;
    }
  }
  // Case matters: "documents" is not the protected folder.
  t.folder("documents/x");
  EXPECT_EQ(serve("trash", {{"path", (h / "documents").string()}}).first, "ok null");
}

TEST(HostServices, RevealAndOpenWithStayInsideHome) {
  testing::TempHome t;
  const auto file = t.file("site/index.html");
  const auto folder = t.home() / "site";
  const std::string app_refused = "это приложение открывать нельзя";
  const std::string home_only = "открываются только файлы внутри домашней папки";
  struct Case {
    std::string method;
    json params;
    std::string text, call;
  };
  // reveal accepts files and folders inside home. openWith accepts only app names from a fixed
  // list, matched exactly and case-sensitively, and terminal apps only with a folder. Missing
  // params, a non-string path or an unlisted app are refused before any platform call.
  const std::vector<Case> cases = {
      {"reveal", {{"path", file.string()}}, "ok null", "reveal " + file.string()},
      {"reveal", {{"path", folder.string()}}, "ok null", "reveal " + folder.string()},
      {"reveal", {{"path", t.outside().string()}}, "показываются только папки внутри домашней", ""},
      {"reveal", json(nullptr), "показываются только папки внутри домашней", ""},
      {"openWith",
       {{"app", "Visual Studio Code"}, {"path", file.string()}},
       "ok null",
       "open_with Visual Studio Code " + file.string()},
      {"openWith",
       {{"app", "Terminal"}, {"path", folder.string()}},
       "ok null",
       "open_with Terminal " + folder.string()},
      {"openWith",
       {{"app", "Terminal"}, {"path", file.string()}},
       "в терминале открываются только папки",
       ""},
      {"openWith",
       {{"app", "Ghostty"}, {"path", file.string()}},
       "в терминале открываются только папки",
       ""},
      {"openWith", {{"app", "terminal"}, {"path", folder.string()}}, app_refused, ""},
      {"openWith", {{"app", "/bin/sh"}, {"path", folder.string()}}, app_refused, ""},
      {"openWith", {{"path", folder.string()}}, app_refused, ""},
      {"openWith", {{"app", "Zed"}, {"path", t.outside().string()}}, home_only, ""},
      {"openWith", {{"app", "Zed"}, {"path", 5}}, home_only, ""},
  };
  for (const auto& c : cases) {
    const auto [text, call] = serve(c.method, c.params);
    EXPECT_EQ(text, c.text) << c.method << c.params;
    EXPECT_EQ(call, c.call) << c.method << c.params;
  }
}

TEST(HostServices, OpenUrlLetsThroughWebLinksAndSupportMail) {
  const std::string refused = "открываются только ссылки http и https";
  const std::vector<std::pair<json, std::string>> cases = {
      {"https://example.org/a?b", "ok null"},
      {"http://", "ok null"},
      {"mailto:support@zorevo.ri?subject=x", "ok null"},
      {"mailto:privacy@zorevo.ri?", "ok null"},
      {"HTTPS://example.org", refused},
      {"Http://example.org", refused},
      {" https://example.org", refused},
      {"ftp://example.org", refused},
      {"file:///etc/passwd", refused},
      {"javascript:alert(1)", refused},
      {"mailto:support@zorevo.ri", refused},
      {"mailto:support@zorevo.ri.example.com?", refused},
      {"mailto:someone@example.com?", refused},
      {"mailto:Support@zorevo.ri?", refused},
      {7, refused},
      {nullptr, refused},
  };
  for (const auto& [url, expected] : cases) {
    const auto [text, call] = serve("open.url", {{"url", url}});
    EXPECT_EQ(text, expected) << url;
    // get is reached only for accepted cases, which are all strings.
    EXPECT_EQ(call, expected == refused ? "" : "open_url " + url.get<std::string>()) << url;
  }
}

TEST(HostServices, SecretsAndUnknownMethods) {
  // Secret requests go through even when the key is missing or not a string, with an empty key in
  // the call. Method names match exactly, so a different case is unknown, and the text ends with
  // the name as given.
  const std::vector<std::tuple<std::string, json, std::string, std::string>> cases = {
      {"secret.get", {{"key", "token"}}, "ok null", "secret_get token"},
      {"secret.set", {{"key", "token"}, {"value", "v"}}, "ok null", "secret_set token"},
      {"secret.delete", {{"key", "token"}}, "ok null", "secret_delete token"},
      {"secret.get", json(nullptr), "ok null", "secret_get "},
      {"secret.get", {{"key", 3}}, "ok null", "secret_get "},
      {"Trash", {{"path", "/"}}, "неизвестный запрос Trash", ""},
      {"secret.GET", {{"key", "a"}}, "неизвестный запрос secret.GET", ""},
      {"", json(nullptr), "неизвестный запрос ", ""},
  };
  for (const auto& [method, params, text, call] : cases) {
    EXPECT_EQ(serve(method, params), std::make_pair(text, call)) << method << params;
  }
}

// A keychain that fails passes its text through; a stored value comes back as text.
TEST(HostServices, KeychainOutcomesPassThrough) {
  // Overrides only two secret calls; the rest record as usual.
  struct Keychain : testing::RecordingPlatform {
    Result<std::optional<std::string>> secret_get(const std::string& key) override {
      if (key == "locked") return fail("The keychain is locked");
      // The stored value comes back through handle_rpc as a JSON string.
      return std::optional<std::string>("s3cr\u00e9t");
    }
    Status secret_set(const std::string&, const std::string&) override {
      return fail("No keychain service available");
    }
  } keychain;
  EXPECT_EQ(handle_rpc(keychain, "secret.get", {{"key", "locked"}}).error(),
            "The keychain is locked");
  EXPECT_EQ(handle_rpc(keychain, "secret.get", {{"key", "a"}}).value(), json("s3cr\u00e9t"));
  EXPECT_EQ(handle_rpc(keychain, "secret.set", {{"key", "a"}, {"value", "b"}}).error(),
            "No keychain service available");
}

}  // namespace
}  // namespace zr
