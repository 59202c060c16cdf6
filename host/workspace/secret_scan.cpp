#include "workspace/secret_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>

namespace zhost {
namespace {

struct Shape {
  const char* kind;
  const char* name;
  std::regex pattern;
  int group;  // the sub-match that is the secret's value
};

// Known prefixes first; a name=value pair starts after a space or a quote, since \b knows no
// Cyrillic letters.: they name what the key is for. The generic shapes come after.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> table = [] {
    auto r = [](const char* p) { return std::regex(p, std::regex::ECMAScript); };
    return std::vector<Shape>{
        {"закрытый ключ", "PRIVATE_KEY",
         r("-----BEGIN [A-Z ]*PRIVATE KEY-----[\\s\\S]*?-----END [A-Z ]*PRIVATE KEY-----"), 0},
        {"ключ Anthropic", "ANTHROPIC_API_KEY", r("\\bsk-ant-[A-Za-z0-9_\\-]{20,}"), 0},
        {"ключ OpenAI", "OPENAI_API_KEY", r("\\bsk-(?:proj-)?[A-Za-z0-9_\\-]{20,}"), 0},
        {"токен GitHub", "GITHUB_TOKEN",
         r("\\b(?:gh[pousr]_[A-Za-z0-9]{30,}|github_pat_[A-Za-z0-9_]{40,})"), 0},
        {"токен GitLab", "GITLAB_TOKEN", r("\\bglpat-[A-Za-z0-9_\\-]{20,}"), 0},
        {"ключ Stripe", "STRIPE_SECRET_KEY", r("\\b[sr]k_(?:live|test)_[A-Za-z0-9]{16,}"), 0},
        {"ключ AWS", "AWS_ACCESS_KEY_ID", r("\\bAKIA[0-9A-Z]{16}\\b"), 0},
        {"ключ Google", "GOOGLE_API_KEY", r("\\bAIza[0-9A-Za-z_\\-]{35}"), 0},
        {"токен Slack", "SLACK_TOKEN", r("\\bxox[abpr]-[A-Za-z0-9\\-]{10,}"), 0},
        {"токен Telegram", "TELEGRAM_BOT_TOKEN", r("\\b\\d{8,10}:[A-Za-z0-9_\\-]{35}\\b"), 0},
        {"пароль", "PASSWORD",
         r("(?:^|[\\s\"'(,;])(?:password|passwd|pwd|pass|пароль)\\s*[=:]\\s*[\"']?([^\\s\"',;]{4,}"
           ")"),
         1},
        {"секрет", "SECRET",
         r("(?:^|[\\s\"'(,;])(?:secret|token|api[_-]?key|apikey|access[_-]?key|auth)\\s*[=:]\\s*["
           "\"']?([^\\s\"',;]{8,})"),
         1},
    };
  }();
  return table;
}

bool overlaps(const std::vector<FoundSecret>& found, std::size_t at, std::size_t size) {
  return std::any_of(found.begin(), found.end(),
                     [&](const FoundSecret& f) { return at < f.at + f.size && f.at < at + size; });
}

// Bits per character of a word: random tokens are high, words and identifiers low.
double entropy(const std::string& s) {
  std::array<int, 256> counts{};
  for (unsigned char c : s) ++counts[c];
  double e = 0;
  for (int n : counts) {
    if (n == 0) continue;
    double p = static_cast<double>(n) / s.size();
    e -= p * std::log2(p);
  }
  return e;
}

// A long random token with no known prefix: letters of both cases and digits mixed, not hex
// alone (commit hashes, checksums), not a UUID, not a path or an address.
bool random_token(const std::string& w) {
  if (w.size() < 32 || w.size() > 512) return false;
  bool upper = false, lower = false, digit = false;
  for (unsigned char c : w) {
    if (c >= 'A' && c <= 'Z') upper = true;
    else if (c >= 'a' && c <= 'z') lower = true;
    else if (c >= '0' && c <= '9') digit = true;
    else if (c != '_' && c != '-' && c != '+' && c != '=' && c != '.') return false;
  }
  if (!(upper && lower && digit)) return false;
  return entropy(w) >= 4.0;
}

std::string preview_of(const std::string& value) {
  std::string head = value.substr(0, std::min<std::size_t>(4, value.size() / 4));
  return head + "… (" + std::to_string(value.size()) + " симв.)";
}

}  // namespace

std::vector<FoundSecret> find_secrets(const std::string& text) {
  std::vector<FoundSecret> found;
  for (const Shape& shape : shapes()) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), shape.pattern);
         it != std::sregex_iterator(); ++it) {
      const auto& m = *it;
      auto at = static_cast<std::size_t>(m.position(shape.group));
      auto size = static_cast<std::size_t>(m.length(shape.group));
      if (overlaps(found, at, size)) continue;
      found.push_back({shape.kind, preview_of(m.str(shape.group)), shape.name, at, size});
    }
  }
  // Whitespace-separated words that look random, outside what was found already.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = text.find_first_not_of(" \t\r\n\"'`()[]{}<>,;", i);
    if (start == std::string::npos) break;
    std::size_t end = text.find_first_of(" \t\r\n\"'`()[]{}<>,;", start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    if (random_token(word) && !overlaps(found, start, word.size())) {
      found.push_back({"токен", preview_of(word), "TOKEN", start, word.size()});
    }
    i = end;
  }
  std::sort(found.begin(), found.end(),
            [](const FoundSecret& a, const FoundSecret& b) { return a.at < b.at; });
  // Two secrets of one kind get distinct names: TOKEN, TOKEN_2, …
  for (std::size_t k = 0; k < found.size(); ++k) {
    int same = 1;
    for (std::size_t j = 0; j < k; ++j)
      if (found[j].kind == found[k].kind) ++same;
    if (same > 1) found[k].name += "_" + std::to_string(same);
  }
  return found;
}

std::string replace_secrets(const std::string& text, const std::vector<FoundSecret>& found,
                            const std::vector<std::string>& names) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    out += text.substr(from, found[k].at - from);
    out += k < names.size() && !names[k].empty() ? names[k] : found[k].name;
    from = found[k].at + found[k].size;
  }
  out += text.substr(from);
  return out;
}

}  // namespace zhost
