/*
 * Checks that publish_settings reads the zone from publishZone and the server IP from
 * publishServerIp in settings.json. A missing file, unparsable JSON, values that are not text, or
 * an empty zone leave kDefaultZone and an empty IP.
 */
#include <gtest/gtest.h>

#include "publish/publish_module.h"
#include "testing/temp_home.h"

namespace zhost::publish {
namespace {

using zr::testing::TempHome;

TEST(PublishSettings, TheMakersZoneAndServerComeFromTheSettingsFile) {
  TempHome home;
  const auto file = home.home() / "settings.json";
  struct Case {
    const char* name;
    std::string text;
    std::string zone, ip;
  } cases[] = {
      {"no file", "", kDefaultZone, ""},
      {"both set", R"({"publishZone": "sites.example.org", "publishServerIp": "203.0.113.7"})",
       "sites.example.org", "203.0.113.7"},
      {"other settings only", R"({"theme": "dark"})", kDefaultZone, ""},
      {"values of the wrong kind", R"({"publishZone": 5, "publishServerIp": true})", kDefaultZone,
       ""},
      {"an empty zone", R"({"publishZone": ""})", kDefaultZone, ""},
      {"not JSON", "{", kDefaultZone, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    // An empty text leaves the file absent, since it was removed just before.
    if (!c.text.empty()) zr::testing::write_file(file, c.text);
    const PublishSettings s = publish_settings(file);
    EXPECT_EQ(s.zone, c.zone) << c.name;
    EXPECT_EQ(s.ip, c.ip) << c.name;
  }
}

}  // namespace
}  // namespace zhost::publish
