/*
 * Turns the attachments a user sent with a task into two forms. attachment_fields builds the
 * compact `attach` and `files` fields the chat shows, and attachments_for_model writes a text
 * block for the model. Both skip entries that are not objects, and treat a value that is not an
 * array as no attachments. A file is placed relative to the project root, and a small text file is
 * inlined with the values of env files masked.
 */
#include "agent/task_attachments.h"

#include <fstream>

#include "agent/project_paths.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/env_file.h"

namespace zhost::agent {
namespace {

namespace fs = std::filesystem;

// 20 KiB: a larger file is named but its content is not inlined.
constexpr std::uintmax_t kInlineFile = 20 * 1024;

// Returns an empty string when the key is missing or holds a non-string, so odd input never throws
// here.
std::string field(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A small text file's content, or nothing.
std::optional<std::string> small_text(const fs::path& p) {
  std::error_code ec;
  // A failed check leaves ec set, and the path then counts as not small.
  if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) > kInlineFile) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // A NUL byte marks the file as binary, and binary files are left out.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  // The canonical name is checked too, so a link with a plain name that points at an env file is
  // still masked.
  if (is_env_file_name(p.filename().string()) ||
      is_env_file_name(fs::canonical(p, ec).filename().string()))
    text = mask_env_text(text);
  return zr::valid_utf8(text);
}

std::string where(const std::string& path, const fs::path& root) {
  std::error_code ec;
  // A path that does not resolve, or that lies outside root, is shown as given with the
  // outside-project label. A path at the root itself shows as ".".
  auto rel = normalize_rel(root, fs::weakly_canonical(path, ec).string());
  if (ec || !rel.ok()) return path + ", вне проекта";
  return "в проекте: " + (rel.value().empty() ? std::string(".") : rel.value());
}

}  // namespace

json attachment_fields(const json& attachments) {
  json out = json::object();
  json files = json::array();
  for (const json& a : attachments.is_array() ? attachments : json::array()) {
    if (!a.is_object()) continue;
    std::string kind = field(a, "kind");
    if (kind == "text") {
      // Only the first text attachment fills `attach`; later ones still reach the model through
      // attachments_for_model.
      if (!out.contains("attach"))
        out["attach"] = {{"title", field(a, "name")}, {"text", field(a, "text")}};
      continue;
    }
    // Folders and links show as files, and pins and text edits as page elements. Any other kind,
    // such as "image", keeps its own name.
    files.push_back(
        {{"kind", kind == "folder" || kind == "link"     ? "file"
                  : kind == "pins" || kind == "textEdit" ? "element"  // notes on the page
                                                         : kind},
         {"name", field(a, "name")}});
  }
  if (!files.empty()) out["files"] = files;
  return out;
}

std::string attachments_for_model(const json& attachments, const fs::path& root) {
  std::string out;
  for (const json& a : attachments.is_array() ? attachments : json::array()) {
    if (!a.is_object()) continue;
    std::string kind = field(a, "kind");
    std::string name = field(a, "name");
    if (kind == "text") {
      out += "- выделенный текст «" + name + "»:\n```\n" + field(a, "text") + "\n```\n";
    } else if (kind == "link") {
      out += "- ссылка: " + field(a, "text") + "\n";
    } else if (kind == "pins") {
      out += "- метки пользователя на странице предпросмотра (что поправить у каждого элемента):\n";
      // Each pin is listed by its "n" (0 when it is missing), followed by its whole JSON.
      for (const json& pin : a.value("items", json::array()))
        out += "  " + std::to_string(pin.value("n", 0)) + ". " + pin.dump() + "\n";
    } else if (kind == "textEdit") {
      out +=
          "- пользователь поправил текст на странице предпросмотра; перенеси правку в исходники: " +
          json{{"page", a.value("page", "")},
               {"selector", a.value("selector", "")},
               {"tag", a.value("tag", "")},
               {"old", a.value("old", "")},
               {"new", a.value("new", "")}}
              .dump() +
          "\n";
    } else if (kind == "element") {
      out += "- элемент страницы в предпросмотре: " + a.value("info", json::object()).dump() + "\n";
    } else if (std::string path = field(a, "path"); !path.empty()) {
      std::string label = kind == "folder" ? "папка" : kind == "image" ? "картинка" : "файл";
      out += "- " + label + " " + name + " (" + where(path, root) + ")\n";
      // Only plain files are inlined; folders and images are named with their place only.
      if (kind == "file") {
        if (auto text = small_text(path)) out += "```\n" + *text + "\n```\n";
      }
    }
  }
  // With nothing collected the result stays empty, so the task text gets no attachments heading.
  return out.empty() ? out : "\n\nВложения:\n" + out;
}

}  // namespace zhost::agent
