/*
 * Turns the SSH form's JSON into an SshTarget and writes the ssh configuration used to reach that
 * server. ssh_target_from trims each field, then checks the host, that remotePath is present, the
 * user (root when empty), the port (22 when absent), an optional key resolved inside the home
 * folder and finally the remote path, returning the first failing check's message. ssh_target_json
 * turns a target back into the form's fields, and known_hosts_name gives the name known_hosts
 * stores it under. ssh_config_text emits one Host block for kSshAlias, with paths quoted and '%'
 * doubled.
 */
#include "publish/ssh_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fields.h"
#include "base/text.h"
#include "core/confine.h"

namespace zhost::publish {

namespace fs = std::filesystem;

namespace {

// Blanks at both ends are dropped, so a value of only spaces counts as empty, as with a remotePath
// of "  ".
std::string text_of(const json& t, const char* key) { return trim(text_field(t, key)); }

// Letters, digits, '.', '-', '_' and ':' only; the colon lets IPv6 literals through, while blanks,
// quotes and ';' never pass.
bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':';
}

// The checks run in this order, so an empty host gets the fill-in message, and "-oProxyCommand=…"
// is refused for its leading '-' before the character scan runs; 253 is the longest DNS name.
Status check_host(const std::string& host) {
  if (host.empty()) return fail("Укажите адрес сервера и каталог на нём");
  if (host[0] == '-') return fail("Адрес сервера не может начинаться с «-»");
  if (host.size() > 253) return fail("Адрес сервера слишком длинный");
  for (char c : host)
    if (!host_char(c))
      return fail("Адрес сервера — имя или IP-адрес: латиница, цифры, точки и дефисы");
  return {};
}

// Uses the host's characters minus ':', at most 32 long and not starting with '-', so "-l" and "a
// b" both fail with the one shared message.
Status check_user(const std::string& user) {
  bool ok = !user.empty() && user.size() <= 32 && user[0] != '-';
  for (char c : user) ok = ok && host_char(c) && c != ':';
  if (!ok) return fail("Пользователь — латиница, цифры, точка, дефис и подчёркивание");
  return {};
}

// Accepts a JSON number or a string of digits, and absent, null or blank means 22. A string with
// any non-digit, or with six or more characters, becomes -1 and fails, so "22x" and "070000" are
// refused while "2222" gives 2222. A fraction such as 22.5 fails the integer comparison.
Result<int> port_of(const json& t) {
  auto it = t.find("port");
  if (it == t.end() || it->is_null()) return 22;
  double v = it->is_number() ? it->get<double>() : -1;
  if (it->is_string()) {
    const std::string s = trim(it->get<std::string>());
    if (s.empty()) return 22;
    v = s.find_first_not_of("0123456789") == std::string::npos && s.size() < 6 ? std::stod(s) : -1;
  }
  if (v < 1 || v > 65535 || v != static_cast<int>(v)) return fail("Порт — число от 1 до 65535");
  return static_cast<int>(v);
}

// The key must be the user's own file: inside the home folder, readable, and writable into an
// ssh configuration line (which reads quotes, backslashes and "%" as its own syntax).
Result<fs::path> key_of(const std::string& typed, const fs::path& home) {
  fs::path path = typed;
  // "~/keys/id" loses its first two characters and becomes home/"keys/id"; "~" alone is cut by one
  // character, leaving the home folder itself.
  if (typed == "~" || typed.rfind("~/", 0) == 0)
    path = home / typed.substr(std::min<std::size_t>(2, typed.size()));
  if (path.is_relative()) path = home / path;
  std::error_code ec;
  // canonical resolves symlinks and fails on a missing file, so a link inside the home that points
  // outside is judged by its target.
  fs::path real = fs::canonical(path, ec);
  if (ec) return fail("Ключ не найден: " + path.string());
  const fs::path home_real = fs::weakly_canonical(home, ec);
  // A key outside the home gives a relative path starting with "..", and an empty result means no
  // relative path could be formed; ec here comes from weakly_canonical of the home.
  auto rel = real.lexically_relative(home_real);
  if (ec || rel.empty() || *rel.begin() == "..") return fail("Ключ должен лежать в домашней папке");
  if (!fs::is_regular_file(real, ec)) return fail("Ключ — это не файл: " + real.string());
  // Opening the key read-only shows the current user can read it before ssh ever tries; the
  // descriptor is closed at once.
  int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Ключ не читается: " + std::string(std::strerror(errno)));
  ::close(fd);
  // Quotes, backslashes and line breaks cannot sit inside config_value's double quotes, so such
  // paths are refused rather than escaped.
  if (real.string().find_first_of("\"\\\n\r") != std::string::npos)
    return fail("Путь к ключу с кавычками или обратной косой чертой не подходит");
  return real;
}

// Trailing slashes go but one is always kept, so "///" becomes "/" and is refused as the root,
// while "/var/www/a/" becomes "/var/www/a".
Result<std::string> remote_path_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto bad = [](const char* why) { return fail(why); };
  if (path.empty()) return bad("Укажите адрес сервера и каталог на нём");
  if (path == "/" || path == "~")
    return bad("Каталог сайта не может быть корнем сервера или домашней папкой");
  // Bytes below 0x20 and DEL are refused; UTF-8 bytes pass because c is unsigned.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return bad("В каталоге на сервере есть управляющие символы");
  // Walks the segments between slashes, including empty ones, and runs while from <= size so the
  // last segment is checked too; "/var/www/../../etc" stops at the first "..".
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string seg = path.substr(from, slash - from);
    if (seg == "." || seg == "..") return bad("Каталог на сервере — без «.» и «..»");
    from = slash + 1;
  }
  // This check comes last, so a relative path starting with '-' is refused, while spaces, quotes
  // and ';' in a path are accepted.
  if (path[0] == '-') return bad("Каталог на сервере не может начинаться с «-»");
  return path;
}

// A value for an ssh configuration line: quoted, with "%" doubled so it is not a token.
std::string config_value(const std::string& s) {
  // "100%.key" is written as "100%%.key" inside the quotes, so ssh does not expand it as a token.
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '%') out += '%';
  }
  return out + "\"";
}

}  // namespace

Result<SshTarget> ssh_target_from(const json& t, const fs::path& home) {
  if (!t.is_object()) return fail("Укажите адрес сервера и каталог на нём");
  SshTarget target;
  target.host = text_of(t, "host");
  // The order fixes which message the user sees: host, then an empty remotePath, user, port, key,
  // and the remote path's own rules last.
  if (Status s = check_host(target.host); !s.ok()) return fail(s.error());
  if (text_of(t, "remotePath").empty()) return fail("Укажите адрес сервера и каталог на нём");
  const std::string user = text_of(t, "user");
  // An empty user means root, the same default SshTarget has.
  target.user = user.empty() ? "root" : user;
  if (Status s = check_user(target.user); !s.ok()) return fail(s.error());
  auto port = port_of(t);
  if (!port.ok()) return fail(port.error());
  target.port = port.value();
  // Without a keyPath, key stays empty, and ssh_config_text then offers the usual keys of the
  // home's .ssh folder.
  if (const std::string key = text_of(t, "keyPath"); !key.empty()) {
    auto real = key_of(key, home);
    if (!real.ok()) return fail(real.error());
    target.key = real.value();
  }
  auto path = remote_path_of(text_of(t, "remotePath"));
  if (!path.ok()) return fail(path.error());
  target.remote_path = path.value();
  return target;
}

json ssh_target_json(const SshTarget& t) {
  // Only these fields are written back, so anything else in the form, a password for one, never
  // reaches the remembered state.
  json j = {{"host", t.host}, {"user", t.user}, {"port", t.port}, {"remotePath", t.remote_path}};
  if (t.key) j["keyPath"] = t.key->string();
  return j;
}

std::string known_hosts_name(const SshTarget& t) {
  return t.port == 22 ? t.host : "[" + t.host + "]:" + std::to_string(t.port);
}

std::string ssh_config_text(const SshTarget& t, const fs::path& home, const fs::path& known_hosts) {
  std::string c = std::string("Host ") + kSshAlias + "\n";
  // Host and user are written unquoted, which their checks allow since neither may contain blanks
  // or quotes.
  c += "  HostName " + t.host + "\n";
  c += "  User " + t.user + "\n";
  c += "  Port " + std::to_string(t.port) + "\n";
  c += "  UserKnownHostsFile " + config_value(known_hosts.string()) + "\n";
  // Together with BatchMode, an unknown or changed host key makes ssh fail instead of asking; keys
  // reach known_hosts only through scan and trust.
  c += "  StrictHostKeyChecking yes\n";
  c += "  BatchMode yes\n";
  c += "  PasswordAuthentication no\n";
  c += "  KbdInteractiveAuthentication no\n";
  // A connection attempt gives up after 15 s, and a live link is dropped after four unanswered 15
  // s checks, about a minute.
  c += "  ConnectTimeout 15\n";
  c += "  ServerAliveInterval 15\n";
  c += "  ServerAliveCountMax 4\n";
  c += "  LogLevel ERROR\n";
  if (t.key) {
    // Keeps ssh to the listed identity instead of trying every key it could find.
    c += "  IdentitiesOnly yes\n";
    c += "  IdentityFile " + config_value(t.key->string()) + "\n";
  } else {
    // ssh would look in the home folder of the system's user database; the application's home
    // folder is HOME.
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
      // A key is listed only if it exists and its path can be quoted; when none qualify, no
      // IdentityFile line is written.
      const fs::path key = home / ".ssh" / name;
      std::error_code ec;
      if (fs::is_regular_file(key, ec) &&
          key.string().find_first_of("\"\\\n\r") == std::string::npos)
        c += "  IdentityFile " + config_value(key.string()) + "\n";
    }
  }
  return c;
}

}  // namespace zhost::publish
