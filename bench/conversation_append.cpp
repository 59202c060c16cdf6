// What one new entry costs the host when a conversation is long: appends to a stored, sealed
// conversation of 10,000 mixed entries, beside the same appends to one of 100, in one run.
// Prints one row of the benchmarks' table. Run: build/bin/zr_bench_conversation [entries=10000]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/at_rest.h"
#include "bench_util.h"
#include "testing/temp_home.h"
#include "workspace/conversations.h"

namespace {

using zhost::json;
using zr::bench::Clock;
using zr::bench::since;

// The keychain as the host sees it: it holds the sealing key, so the files are sealed as in use.
class Keychain : public zhost::NativeServices {
 public:
  zhost::Result<json> call(const std::string& method, const json& params) override {
    const std::string key = params.at("key");
    if (method == "secret.set") items_[key] = params.at("value");
    if (method == "secret.get")
      return zhost::Result<json>(items_.count(key) ? json(items_[key]) : json());
    return zhost::Result<json>(json());
  }

 private:
  std::map<std::string, std::string> items_;
};

// The entries of one turn, as the agent stores them: a task, steps with their results, an answer.
json turn_entry(std::size_t i) {
  switch (i % 8) {
    case 0:
      return {{"kind", "user"}, {"text", "Задача " + std::to_string(i) + ": поправь шапку"}};
    case 1:
      return {{"kind", "thought"}, {"text", "Смотрю файлы проекта."}};
    case 2:
    case 4:
      return {{"kind", "tool"},
              {"text", ""},
              {"meta", {{"tool", "edit_file"}, {"args", {{"path", "src/page.js"}}}}}};
    case 3:
    case 5:
      return {{"kind", "result"},
              {"text", "готово"},
              {"meta", {{"ok", true}, {"diff", "+const a = 1;\n-const a = 0;"}}}};
    case 6:
      return {{"kind", "final"},
              {"text",
               "Готово. **Главное:** страница собрана, см. `src/app.js`.\n\n- пункт\n- "
               "пункт\n\n```js\nconst total = items.reduce((a, b) => a + b, 0);\n```"}};
    default:
      return {{"kind", "note"}, {"text", "Изменения сохранены"}};
  }
}

struct Times {
  double median_ms;
  double longest_ms;
  double cpu_ms;  // per entry, this process's
};

Times appends(zhost::ConversationStore& store, const std::string& project, const std::string& id,
              std::size_t start, int count) {
  std::vector<double> ms;
  const double cpu = zr::bench::cpu_seconds();
  for (int i = 0; i < count; ++i) {
    const auto began = Clock::now();
    if (!store.append(project, id, turn_entry(start + std::size_t(i))).ok()) std::abort();
    ms.push_back(since(began) * 1000);
  }
  const double cpu_ms = (zr::bench::cpu_seconds() - cpu) * 1000 / count;
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back(), cpu_ms};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const int count = 50;
  zr::testing::TempHome home;
  Keychain keychain;
  zhost::AtRest at_rest(keychain);
  zhost::ConversationStore store(home.home() / "conversations", at_rest);
  const std::string project = "p0123456789abcdef";

  json long_one = json::array(), short_one = json::array();
  for (std::size_t i = 0; i < entries; ++i) long_one.push_back(turn_entry(i));
  for (std::size_t i = 0; i < 100; ++i) short_one.push_back(turn_entry(i));
  if (!store.create(project, "long", "Длинная", long_one).ok()) return 1;
  if (!store.create(project, "short", "Короткая", short_one).ok()) return 1;

  // Interleaved, so that both feel the machine's moods alike; each side gives its middle round.
  std::vector<Times> longs, shorts;
  for (int round = 0; round < 3; ++round) {
    longs.push_back(appends(store, project, "long", entries + std::size_t(round) * count, count));
    shorts.push_back(appends(store, project, "short", 100 + std::size_t(round) * count, count));
  }
  const auto middle = [](std::vector<Times> rounds) {
    std::sort(rounds.begin(), rounds.end(),
              [](const Times& a, const Times& b) { return a.median_ms < b.median_ms; });
    return rounds[1];
  };
  const Times lng = middle(longs), shrt = middle(shorts);
  std::printf(
      "| %zu entries: one new entry stored, sealed and synced (median of %d) | %.2f ms, "
      "%.2f ms of CPU | %.2f ms, %.2f ms of CPU (100 entries) | %.2f × |  |  |\n",
      entries, count, lng.median_ms, lng.cpu_ms, shrt.median_ms, shrt.cpu_ms,
      lng.median_ms / shrt.median_ms);
  return 0;
}
