/*
 * Tests ssh_target_from, known_hosts_name, ssh_target_json and ssh_config_text. Each table case
 * merges a change into a valid base form and expects either acceptance or an error containing a
 * given fragment. The cases cover option-like hosts and users, bad ports, keys outside the home or
 * not files, and remote paths that are the root or hold ".." or control characters. The other
 * tests check the defaults, the remembered form, and a config that enforces key checking and
 * carries no password.
 */
#include "publish/ssh_target.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zhost::publish {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

TEST(SshTarget, RefusesWhatCouldChangeTheCommandOrLeaveTheHome) {
  TempHome home;
  // A key inside the home, one outside it, a folder, and a link from inside to the outside key;
  // the link is refused because a key is judged by where it resolves.
  zr::testing::write_file(home.home() / "keys" / "id", "key");
  zr::testing::write_file(home.outside() / "id", "key");
  fs::create_directories(home.home() / "keys" / "dir");
  fs::create_symlink(home.outside() / "id", home.home() / "keys" / "link");
  // Every case starts from this host and path, so an empty change must be accepted.
  const json base = {{"host", "example.org"}, {"remotePath", "/var/www/site"}};
  struct Case {
    json change;
    std::string error;  // empty: accepted
  } cases[] = {
      {json::object(), ""},
      {{{"host", "-oProxyCommand=touch /tmp/x"}}, "не может начинаться с «-»"},
      {{{"host", "a b"}}, "латиница, цифры"},
      {{{"host", "a;b"}}, "латиница, цифры"},
      {{{"host", ""}}, "Укажите адрес сервера и каталог на нём"},
      {{{"remotePath", "  "}}, "Укажите адрес сервера и каталог на нём"},
      {{{"user", "-l"}}, "Пользователь"},
      {{{"user", "a b"}}, "Пользователь"},
      {{{"port", "22x"}}, "Порт"},
      {{{"port", 70000}}, "Порт"},
      {{{"port", ""}}, ""},
      {{{"keyPath", (home.home() / "keys" / "id").string()}}, ""},
      {{{"keyPath", "~/keys/id"}}, ""},
      {{{"keyPath", (home.outside() / "id").string()}}, "в домашней папке"},
      {{{"keyPath", (home.home() / "keys" / "link").string()}}, "в домашней папке"},
      {{{"keyPath", (home.home() / "keys" / "none").string()}}, "не найден"},
      {{{"keyPath", (home.home() / "keys" / "dir").string()}}, "не файл"},
      {{{"remotePath", "/"}}, "корнем"},
      {{{"remotePath", "///"}}, "корнем"},
      {{{"remotePath", "/var/www/../../etc"}}, "«..»"},
      {{{"remotePath", "/var/www/a\nb"}}, "управляющие"},
      {{{"remotePath", "-rf"}}, "не может начинаться с «-»"},
      {{{"remotePath", "/srv/it's a site; rm -rf ~"}}, ""},
  };
  for (const auto& c : cases) {
    json t = base;
    // update replaces only the keys the case names.
    t.update(c.change);
    auto r = ssh_target_from(t, home.home());
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << t.dump() << " → " << r.error();
    } else {
      ASSERT_FALSE(r.ok()) << t.dump();
      EXPECT_NE(r.error().find(c.error), std::string::npos) << t.dump() << " → " << r.error();
    }
  }
}

TEST(SshTarget, DefaultsAndTheRememberedForm) {
  TempHome home;
  // The blanks around the address are trimmed, the empty user becomes root and the trailing '/' is
  // dropped.
  auto r = ssh_target_from({{"host", " 10.0.0.5 "}, {"user", ""}, {"remotePath", "/var/www/a/"}},
                           home.home());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().user, "root");
  EXPECT_EQ(r.value().port, 22);
  EXPECT_EQ(r.value().remote_path, "/var/www/a");
  EXPECT_EQ(known_hosts_name(r.value()), "10.0.0.5");
  // Changing only the port switches known_hosts_name to the bracketed form.
  r.value().port = 2222;
  EXPECT_EQ(known_hosts_name(r.value()), "[10.0.0.5]:2222");
  EXPECT_EQ(
      ssh_target_json(r.value()),
      json({{"host", "10.0.0.5"}, {"user", "root"}, {"port", 2222}, {"remotePath", "/var/www/a"}}));
}

TEST(SshTarget, NoPasswordEverReachesSshAndHostKeysAreNeverTakenOnTheWay) {
  TempHome home;
  zr::testing::write_file(home.home() / "my keys" / "100%.key", "key");
  // The form carries an extra password field and a key whose path has a space and a '%'; neither
  // the config nor the saved JSON may contain the password.
  auto r = ssh_target_from({{"host", "h"},
                            {"remotePath", "/s"},
                            {"password", "hunter22"},
                            {"keyPath", (home.home() / "my keys" / "100%.key").string()}},
                           home.home());
  ASSERT_TRUE(r.ok()) << r.error();
  const std::string config =
      ssh_config_text(r.value(), home.home(), home.home() / ".ssh" / "known_hosts");
  EXPECT_EQ(config.find("hunter22"), std::string::npos);
  EXPECT_EQ(ssh_target_json(r.value()).dump().find("hunter22"), std::string::npos);
  // These lines keep ssh from prompting for anything and from accepting a new host key.
  for (const char* line :
       {"StrictHostKeyChecking yes", "BatchMode yes", "PasswordAuthentication no",
        "KbdInteractiveAuthentication no", "IdentitiesOnly yes"})
    EXPECT_NE(config.find(line), std::string::npos) << line;
  // "%" would be an ssh token; the path is quoted because of its space.
  EXPECT_NE(
      config.find("IdentityFile \"" + (home.home() / "my keys" / "100%%.key").string() + "\""),
      std::string::npos)
      << config;
}

}  // namespace
}  // namespace zhost::publish
