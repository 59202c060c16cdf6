/*
 * Turns what ssh or rsync printed into a Russian message. The first known phrase found anywhere in
 * the output picks the message, and the last non-empty line follows it in brackets. Output that
 * matches nothing falls back to that line alone, or to the exit code when nothing was printed.
 */
#include "publish/ssh_errors.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace zhost::publish {

namespace {

// The last line that says something: ssh puts the reason last.
std::string last_line(const std::string& output) {
  std::string text = trim(output);
  const std::size_t nl = text.find_last_of("\r\n");
  // Trimming before the search keeps a trailing line break from making the last line empty.
  return trim(nl == std::string::npos ? text : text.substr(nl + 1));
}

}  // namespace

bool unknown_host_key(const std::string& output) {
  // A changed key prints the verification failure line as well, so that case is excluded here and
  // left to ssh_error_text.
  return output.find("Host key verification failed") != std::string::npos &&
         output.find("REMOTE HOST IDENTIFICATION HAS CHANGED") == std::string::npos;
}

std::string ssh_error_text(const std::string& output, int exit_code) {
  // Order matters: the changed-key entry must precede the plain verification failure, which
  // appears in the same output, because the first match wins.
  static const std::array<std::pair<const char*, const char*>, 12> known = {{
      {"REMOTE HOST IDENTIFICATION HAS CHANGED",
       "Ключ сервера не совпадает с записанным в ~/.ssh/known_hosts — возможно, это подмена. "
       "Если сервер переустановлен, удалите старую запись (ssh-keygen -R) и попробуйте снова"},
      {"Host key verification failed", "Ключ сервера не подтверждён"},
      {"Permission denied",
       "Сервер не принял ключ: вход по SSH запрещён для этого пользователя и ключа"},
      {"Connection refused", "Сервер отказал в соединении: на этом порту SSH не слушает"},
      {"Connection timed out", "Сервер не ответил вовремя: проверьте адрес и порт"},
      {"No route to host", "До сервера нет маршрута: проверьте адрес"},
      {"Could not resolve hostname", "Сервер с таким именем не найден"},
      {"Name or service not known", "Сервер с таким именем не найден"},
      {"Network is unreachable", "Сеть недоступна"},
      {"Connection closed", "Сервер закрыл соединение"},
      {"rsync: command not found", "На сервере нет rsync — установите его (apt install rsync)"},
      {"No space left on device", "На сервере кончилось место"},
  }};
  const std::string line = last_line(output);
  for (const auto& [needle, text] : known) {
    if (output.find(needle) != std::string::npos)
      return std::string(text) + (line.empty() ? "" : " (" + line + ")");
  }
  if (line.empty()) return "Ошибка SSH: программа завершилась с кодом " + std::to_string(exit_code);
  return "Ошибка SSH: " + line;
}

}  // namespace zhost::publish
