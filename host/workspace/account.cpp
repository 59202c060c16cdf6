#include "workspace/account.h"

#include <cstdlib>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/notice.h"

namespace zhost {

namespace {

constexpr const char* kUsageText = "Расход: локальная модель — бесплатно";

std::string version() {
  const char* v = std::getenv("ZEZODO_STUDIO_VERSION");
  return v && *v ? v : "2.0.20";
}

struct System {
  std::string platform, arch, os;
};

System system_info() {
  System s;
#ifdef __APPLE__
  s.platform = "darwin";
#else
  s.platform = "linux";
#endif
  struct utsname u {};
  if (::uname(&u) == 0) {
    s.arch = u.machine;
    s.os = std::string(u.sysname) + " " + u.release + " (" + u.machine + ")";
  }
  return s;
}

json usage() { return {{"type", "usage"}, {"text", kUsageText}, {"ratio", 0}, {"hint", kUsageText}}; }

}  // namespace

LocalUser local_user() {
  LocalUser user;
  if (const struct passwd* pw = ::getpwuid(::getuid())) {
    user.login = pw->pw_name ? pw->pw_name : "";
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    gecos = gecos.substr(0, gecos.find(','));
    user.name = gecos.substr(0, gecos.find(' '));
  }
  if (user.login.empty())
    if (const char* u = std::getenv("USER")) user.login = u;
  if (user.login.empty()) user.login = "локальный пользователь";
  if (user.name.empty()) user.name = user.login;
  return user;
}

bool AccountModule::handle(const json& m) {
  const std::string type = m["type"];
  auto post = [this](auto task) { worker_.post(std::move(task)); };
  if (type == "shell.ready") {
    post([this] { shell_ready(); });
  } else if (type == "ready") {
    post([this] { chat_ready(); });
  } else if (type == "usage") {
    post([this] { out_.send(usage()); });
  } else if (type == "account") {
    post([this] { account_info(); });
  } else if (type == "shell.login" || type == "shell.register" || type == "shell.forgot" ||
             type == "shell.resend") {
    // Never echo the password anywhere; the fields are simply dropped.
    post([this] {
      out_.send({{"type", "shell.auth"}, {"stage", "error"},
                 {"text", with_no_service("Вход в учётную запись не нужен и недоступен.")}});
    });
  } else if (type == "shell.authCancel" || type == "webInbox.hide") {
    // Nothing is under way that could be cancelled or hidden.
  } else if (type == "shell.accountAction") {
    post([this, action = m.value("action", json()).is_string() ? m["action"].get<std::string>()
                                                                : std::string()] {
      account_action(action);
    });
  } else if (type.rfind("memory.", 0) == 0) {
    post([this, m] { memory(m); });
  } else if (type == "report.send") {
    post([this] {
      out_.send({{"type", "report.result"}, {"ok", false},
                 {"error", with_no_service("Отзыв не отправлен: команде он не дойдёт.")}});
    });
  } else if (type == "rate") {
    post([this] {
      out_.send({{"type", "note"},
                 {"text", with_no_service("Оценка ответа команде не отправлена.")}});
    });
  } else if (type == "support.info") {
    post([this] {
      out_.send({{"type", "support.info"}, {"version", version()}, {"os", system_info().os}});
    });
  } else if (type == "support.forum") {
    post([this] { notice_error(out_, with_no_service("Форум поддержки недоступен.")); });
  } else if (type == "shell.checkUpdates") {
    post([this, silent = m.value("silent", false)] {
      out_.send({{"type", "shell.updateInfo"}, {"state", "error"}, {"silent", silent},
                 {"error", "сервер обновлений недоступен: эта сборка работает без сервиса Zezodo"}});
    });
  } else if (type == "updateNow") {
    post([this] { notice_error(out_, with_no_service("Обновление недоступно.")); });
  } else if (type == "webInbox.refresh") {
    post([this] { out_.send({{"type", "webInbox"}, {"items", json::array()}}); });
  } else if (type == "webImport") {
    post([this] {
      notice_error(out_, with_no_service("Беседы с сайта сюда не переносятся."));
    });
  } else {
    return false;
  }
  return true;
}

void AccountModule::shell_ready() {
  LocalUser user = local_user();
  out_.send({{"type", "shell.account"}, {"signedIn", true}, {"email", user.login}, {"tariff", ""}});
  System s = system_info();
  out_.send({{"type", "shell.aboutInfo"}, {"version", version()}, {"platform", s.platform},
             {"arch", s.arch}});
  out_.send(usage());
}

void AccountModule::chat_ready() {
  LocalUser user = local_user();
  out_.send({{"type", "tariff"}, {"level", "none"}, {"free", false}});
  // Pictures need the maker's generator; everything else a local model can make.
  out_.send({{"type", "kinds"}, {"items", {"site", "design", "deck", "audit"}}});
  out_.send({{"type", "identity"}, {"name", user.name}, {"email", user.login}, {"signedIn", true}});
  out_.send({{"type", "webInbox"}, {"items", json::array()}});
  out_.send(usage());
}

void AccountModule::account_info() {
  LocalUser user = local_user();
  out_.send({{"type", "shell.accountInfo"},
             {"account",
              {{"email", user.login},
               {"name", user.name},
               {"tariffInfo", {{"label", "Локальный, без сервиса"}}}}},
             {"usage", {{"text", kUsageText}, {"ratio", 0}}}});
}

void AccountModule::account_action(const std::string& action) {
  std::string section = action == "topup" ? "limits"
                        : action == "mediaPack" ? "media"
                        : action == "password" ? "password"
                                               : "tariff";
  std::string text = action == "signOut"
                         ? "Выходить некуда: это локальная учётная запись этого компьютера."
                         : with_no_service("Тарифы, оплата и пароль недоступны.");
  out_.send({{"type", "shell.accountNote"},
             {"note", {{"section", section}, {"text", text}, {"ok", false}}}});
}

void AccountModule::memory(const json& m) {
  const std::string type = m["type"];
  json answer = {{"type", "shell.memory"},
                 {"settings", {{"enabled", false}, {"noticeSeen", true}}},
                 {"signedIn", true},
                 {"online", false}};
  if (type == "memory.saveProfile") {
    std::string text = m.value("text", json()).is_string() ? m["text"].get<std::string>() : "";
    Status saved = write_atomic(profile_, text, 0600);
    if (saved.ok()) answer["saved"] = true;
    else answer["error"] = "Профиль не сохранился: " + saved.error;
  } else if (type == "memory.settings" && m.value("enabled", false) == true) {
    answer["error"] = with_no_service("Облачная память недоступна: профиль хранится здесь.");
  } else if (type == "memory.deleteAll") {
    answer["error"] = with_no_service("В облаке ничего не хранится.");
  }
  auto profile = read_file(profile_, 1024 * 1024);
  answer["profile"] = profile.ok() ? *profile.value : "";
  out_.send(answer);
}

}  // namespace zhost
