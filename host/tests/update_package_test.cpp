/*
 * Tests the update path. It reads a release manifest for one platform and decides whether an
 * important-release banner is shown. It also checks a downloaded package's size, hash and inner
 * version file against the manifest. manifest_with builds a minimal linux-x86_64 manifest and
 * merges extra fields into it. Failures come back as Status values, and the tests compare their
 * text exactly.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "testing/temp_home.h"
#include "update/manifest.h"
#include "update/package_check.h"

namespace zhost::update {
namespace {

namespace fs = std::filesystem;

// SHA-256 of "abc".
constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Keys under package are merged into the linux-x86_64 entry with update, so a test can add size or
// sha256 beside the url. Every other key is set at the top level.
std::string manifest_with(const json& extra) {
  json m = {{"version", "2.0.21"},
            {"packages", {{"linux-x86_64", {{"url", "https://example.invalid/app.tar.gz"}}}}}};
  for (auto& [k, v] : extra.items()) {
    if (k == "package") {
      m["packages"]["linux-x86_64"].update(v);
    } else {
      m[k] = v;
    }
  }
  return m.dump();
}

TEST(UpdateManifest, ReadsThePackageHashAndTheImportantMark) {
  auto r =
      parse_manifest(manifest_with({{"important", true},
                                    {"banner", "Исправлена потеря бесед"},
                                    {"package", {{"size", 3}, {"sha256", std::string(kAbc)}}}}),
                     "linux-x86_64");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r.value().package);
  EXPECT_EQ(r.value().package->sha256, kAbc);
  EXPECT_EQ(r.value().package->size, 3);
  EXPECT_TRUE(r.value().important);
  EXPECT_EQ(r.value().banner, "Исправлена потеря бесед");

  // An older manifest without the new fields still reads; a hash that is not one is dropped.
  auto old = parse_manifest(manifest_with({{"package", {{"size", 3}}}}), "linux-x86_64");
  ASSERT_TRUE(old.ok());
  EXPECT_EQ(old.value().package->sha256, "");
  EXPECT_FALSE(old.value().important);
  // An upper-case hash is read back in lower case, so it compares equal to kAbc.
  std::string upper(kAbc);
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(parse_manifest(manifest_with({{"package", {{"sha256", upper}}}}), "linux-x86_64")
                .value()
                .package->sha256,
            kAbc);
  // Putting zz in place of the first two characters leaves a string that is not hex. Only the hash
  // is dropped to empty, and the manifest still parses.
  EXPECT_EQ(parse_manifest(manifest_with({{"package", {{"sha256", "zz" + upper.substr(2)}}}}),
                           "linux-x86_64")
                .value()
                .package->sha256,
            "");
}

TEST(UpdateBanner, OnlyForAnImportantReleaseNewerThanTheRunningOne) {
  struct Case {
    const char* name;
    bool important;
    std::string version, banner;
    bool shown;
  };
  const Case cases[] = {
      {"important and newer", true, "2.0.21", "Исправлена потеря бесед", true},
      {"important, no text of its own", true, "2.0.21", "", true},
      {"newer but ordinary", false, "2.0.21", "Текст", false},
      {"important, the running version", true, "2.0.20", "Текст", false},
      {"important, older", true, "2.0.19", "Текст", false},
  };
  for (const Case& c : cases) {
    Release r;
    r.version = c.version;
    r.important = c.important;
    r.banner = c.banner;
    // The running version is 2.0.20, so only 2.0.21 is newer. Only the important cases with that
    // version expect a banner, even when the text is empty.
    auto banner = update_banner(r, "2.0.20");
    ASSERT_EQ(banner.has_value(), c.shown) << c.name;
    if (!c.shown) continue;
    // A shown banner is the whole message the window gets, and it carries the release's text
    // unchanged.
    EXPECT_EQ(*banner, (json{{"type", "updateBanner"}, {"text", c.banner}, {"show", true}}))
        << c.name;
  }
}

TEST(PackageCheck, TheDownloadMustMatchTheManifestsSizeAndHash) {
  zr::testing::TempHome home;
  const fs::path file = home.home() / "package.tar.gz";
  // The file holds the three bytes abc, so its size is 3 and its hash is kAbc.
  zr::testing::write_file(file, "abc");
  struct Case {
    const char* name;
    Package package;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"matching", {"u", 3, kAbc}, ""},
      {"another package of the same size",
       {"u", 3, std::string(64, 'a')},
       "контрольная сумма пакета не совпадает с манифестом"},
      {"another size", {"u", 4, kAbc}, "размер пакета не совпадает с манифестом: 3 байт вместо 4"},
      {"no hash in the manifest", {"u", 3, ""}, "в манифесте нет контрольной суммы пакета"},
      {"no size in the manifest", {"u", 0, kAbc}, "в манифесте нет размера пакета"},
  };
  // Sixty-four a's have a hash's length but not its value, so that case passes the size check and
  // fails only on the hash. A size of zero counts as missing.
  for (const Case& c : cases) {
    Status s = check_download(file, c.package);
    EXPECT_EQ(s.ok(), c.error.empty()) << c.name;
    if (!s.ok()) EXPECT_EQ(s.error(), c.error) << c.name;
  }
  // pinned accepts the package only when a hash is present.
  EXPECT_FALSE(pinned({"u", 3, ""}).ok());
  EXPECT_TRUE(pinned({"u", 3, kAbc}).ok());
}

TEST(PackageCheck, TheVersionInsideMustBeTheManifests) {
  zr::testing::TempHome home;
  const fs::path unpacked = home.home() / "unpacked";
  fs::create_directories(unpacked);
  EXPECT_TRUE(check_version(unpacked, "2.0.21").ok()) << "a package that names no version";
  // The trailing newline is ignored, since 2.0.21 followed by a newline matches.
  zr::testing::write_file(unpacked / "version", "2.0.21\n");
  EXPECT_TRUE(check_version(unpacked, "2.0.21").ok());
  zr::testing::write_file(unpacked / "version", "2.0.19\n");
  // An older version inside the package is refused, and the error names both versions.
  Status older = check_version(unpacked, "2.0.21");
  EXPECT_FALSE(older.ok());
  EXPECT_EQ(older.error(), "в пакете версия 2.0.19, а в манифесте 2.0.21 — пакет отклонён");
}

}  // namespace
}  // namespace zhost::update
