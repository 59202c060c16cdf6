/*
 * Turns the window's requests into attachment items. Each handler copies the fields it needs and
 * posts the work to worker_. That work confines paths to the home folder, cuts texts, reshapes
 * element descriptions or decodes pasted data into folder_, and then calls add. add gives each
 * item an id, keeps it under mutex_ and announces it with an `attached` message. remove drops one
 * item by id, and take hands the whole list over and asks the window to clear the chips.
 */
#include "workspace/attachments.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/atomic_file.h"
#include "base/fields.h"
#include "base/notice.h"
#include "base/text.h"
#include "core/base64.h"
#include "core/utf8.h"
#include "workspace/confine.h"
#include "workspace/design_notes.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// The most characters kept from attached text; longer text is cut to this many.
constexpr std::size_t kTextLimit = 200000;

// Compares the lower-cased name's ending, and the name must be longer than the extension, e.g.
// "Photo.JPG" is an image but ".png" alone is not.
bool is_image_name(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg"})
    if (lower.size() > std::strlen(ext) &&
        lower.compare(lower.size() - std::strlen(ext), std::string::npos, ext) == 0)
      return true;
  return false;
}

// The bytes of a "data:…;base64,…" address, or nothing.
std::optional<std::string> decode_data_url(const std::string& url) {
  // Needs the "data:" prefix and a comma, with ";base64" before that first comma; only the text
  // after the comma is decoded.
  auto comma = url.find(',');
  if (url.rfind("data:", 0) != 0 || comma == std::string::npos ||
      url.substr(0, comma).find(";base64") == std::string::npos)
    return std::nullopt;
  return zr::base64_decode(std::string_view(url).substr(comma + 1));
}

// A file name from the page, made safe to create in our own folder.
std::string safe_file_name(const std::string& name) {
  // Keeps only what follows the last slash or backslash, so "../x/a.png" gives "a.png".
  std::string last =
      name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  auto checked = valid_name(last);
  std::string base = checked ? checked.value() : "";
  // An invalid, empty or dot-leading name gets a prefix, so ".env" becomes "вложение.env" and the
  // result never starts with a dot.
  if (base.empty() || base[0] == '.') base = "вложение" + base;
  return base;
}

// Lengths in characters, a little above what the preview's script cuts to itself.
const std::pair<const char*, std::size_t> kElementTexts[] = {
    {"tag", 40},    {"selector", 600}, {"trail", 600}, {"text", 400},
    {"html", 1600}, {"page", 600},     {"title", 240}, {"id", 200}};
constexpr std::size_t kElementList = 20;  // classes, attributes, style properties
constexpr std::size_t kElementValue = 400;

// Keeps at most 20 string values whose keys are 1 to 40 bytes long, each value cut to 400
// characters; anything other than an object gives an empty object.
json text_map(const json& from) {
  json out = json::object();
  if (!from.is_object()) return out;
  for (const auto& [key, value] : from.items()) {
    if (out.size() == kElementList) break;
    if (value.is_string() && !key.empty() && key.size() <= 40)
      out[zr::valid_utf8(key)] =
          zr::utf8_cut_chars(zr::valid_utf8(value.get<std::string>()), kElementValue);
  }
  return out;
}

}  // namespace

std::optional<json> element_info(const json& info) {
  if (!info.is_object()) return std::nullopt;
  json out = json::object();
  for (const auto& [key, limit] : kElementTexts) {
    auto it = info.find(key);
    if (it != info.end() && it->is_string())
      out[key] = zr::utf8_cut_chars(zr::valid_utf8(it->get<std::string>()), limit);
  }
  if (auto it = info.find("classes"); it != info.end() && it->is_array()) {
    json classes = json::array();
    for (const json& c : *it)
      if (c.is_string() && classes.size() < kElementList)
        classes.push_back(zr::utf8_cut_chars(zr::valid_utf8(c.get<std::string>()), 100));
    if (!classes.empty()) out["classes"] = classes;
  }
  for (const char* key : {"attrs", "style"}) {
    json map = text_map(info.value(key, json()));
    if (!map.empty()) out[key] = map;
  }
  // The rect is kept only when all four values are finite numbers below 1e9 in size, each rounded,
  // e.g. 12.6 becomes 13; NAN marks a missing or non-number value.
  if (auto it = info.find("rect"); it != info.end() && it->is_object()) {
    json rect = json::object();
    for (const char* key : {"x", "y", "width", "height"}) {
      auto v = it->find(key);
      double d = v != it->end() && v->is_number() ? v->get<double>() : NAN;
      if (std::isfinite(d) && std::fabs(d) < 1e9) rect[key] = std::llround(d);
    }
    if (rect.size() == 4) out["rect"] = rect;
  }
  return out;
}

Handlers Attachments::handlers() {
  return {
      {"shell.attachPaths",
       [this](const json& m) {
         worker_.post([this, paths = texts_field(m, "paths")] {
           for (const auto& p : paths) add_path(p);
         });
       }},
      {"attachUris",
       [this](const json& m) {
         worker_.post([this, uris = texts_field(m, "uris")] {
           for (const auto& uri : uris) {
             if (uri.rfind("file://", 0) == 0) add_path(uri.substr(7));
             else if (uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0)
               add({{"kind", "link"}, {"name", zr::utf8_cut_chars(uri, 200)}, {"text", uri}});
           }
         });
       }},
      {"shell.attachText",
       [this](const json& m) {
         worker_.post([this, name = text_field(m, "name"), content = text_field(m, "content")] {
           add({{"kind", "text"},
                {"name", name.empty() ? "текст" : zr::utf8_cut_chars(name, 200)},
                {"text", zr::utf8_cut_chars(content, kTextLimit)}});
         });
       }},
      {"shell.attachElement",
       [this](const json& m) {
         worker_.post([this, info = m.value("info", json::object())] {
           auto shaped = element_info(info);
           if (!shaped) return;
           // The chip's label prefers the selector, then the tag, then a default word.
           std::string label =
               shaped->value("selector", shaped->value("tag", std::string("элемент")));
           add({{"kind", "element"},
                {"name", "◎ " + zr::utf8_cut_chars(label, 120)},
                {"info", *shaped}},
               true);
         });
       }},
      {"shell.sendPins",
       [this](const json& m) {
         worker_.post([this, items = m.value("items", json())] {
           if (auto pins = pins_attachment(items)) add(std::move(*pins), true);
         });
       }},
      {"shell.textEdit",
       [this](const json& m) {
         worker_.post([this, before = m.value("old", json()), after = m.value("new", json()),
                       info = m.value("info", json())] {
           if (auto edit = text_edit_attachment(before, after, info))
             add_text_edit(std::move(*edit));
         });
       }},
      {"attachData",
       [this](const json& m) {
         worker_.post([this, name = text_field(m, "name"), data = text_field(m, "data")] {
           add_data(name, data);
         });
       }},
      {"attach",
       [this](const json&) {
         // The window owns the file picker; what is chosen comes back as `shell.attachPaths`.
         worker_.post([this] { out_.send({{"type", "shell.pickFiles"}}); });
       }},
      {"detach",
       [this](const json& m) { worker_.post([this, id = text_field(m, "id")] { remove(id); }); }},
  };
}

void Attachments::add(json item, bool focus) {
  // The id is set before the item is stored, so the id sent to the window is the one `detach`
  // later matches.
  item["id"] = "a" + random_hex(6);
  {
    std::lock_guard lock(mutex_);
    items_.push_back(item);
  }
  // The message is sent after the lock is released.
  out_.send({{"type", "attached"},
             {"id", item["id"]},
             {"text", item["name"]},
             {"kind", item["kind"]},
             {"focus", focus}});
}

// Typing into one element on the page reports each change; the agent needs only where the text
// started and where it ended, so a follow-up edit of the same text extends the earlier one.
void Attachments::add_text_edit(json edit) {
  {
    // An edit continues an earlier one when selector and page match and the earlier "new" equals
    // this "old". For example, "a"→"ab" and then "ab"→"abc" leave one item "a"→"abc".
    std::lock_guard lock(mutex_);
    for (auto& item : items_) {
      if (item["kind"] != "textEdit" || item["selector"] != edit["selector"] ||
          item["page"] != edit["page"] || item["new"] != edit["old"])
        continue;
      item["new"] = edit["new"];  // its chip is on screen already
      return;
    }
    // Refuses a new separate edit once kMaxTextEdits (50) text edits are waiting.
    if (std::count_if(items_.begin(), items_.end(),
                      [](const json& i) { return i["kind"] == "textEdit"; }) >= kMaxTextEdits) {
      notice_error(out_, "Правок текста слишком много для одной задачи — отправьте эти агенту");
      return;
    }
  }
  // add takes mutex_ itself, so it is called only after this block's lock is released; std::mutex
  // is not recursive.
  add(std::move(edit));
}

void Attachments::add_path(const std::string& path) {
  auto real = inside_home(path);
  if (!real) {
    notice_error(out_, "Не прикрепить «" + path + "»: только файлы внутри домашней папки");
    return;
  }
  std::error_code ec;
  bool folder = fs::is_directory(*real, ec);
  std::string name = real->filename().string();
  // Folders get a trailing slash in their chip name; files are images or plain files by extension.
  add({{"kind", folder                ? "folder"
                : is_image_name(name) ? "image"
                                      : "file"},
       {"name", folder ? name + "/" : name},
       {"path", real->string()}});
}

void Attachments::add_data(const std::string& name, const std::string& data_url) {
  // Base64 makes data a third larger than the bytes it carries.
  if (data_url.size() > kDataLimit / 3 * 4 + 256) {
    notice_error(out_, "Не прикрепить «" + name + "»: файл больше 15 МБ");
    return;
  }
  auto bytes = decode_data_url(data_url);
  if (!bytes) {
    notice_error(out_, "Не прикрепить «" + name + "»: данные не прочитаны");
    return;
  }
  std::string file_name = safe_file_name(name.empty() ? "изображение.png" : name);
  // Each paste gets its own random subfolder, so two pastes with the same name do not overwrite
  // each other. The file is written with mode 0600.
  fs::path target = folder_ / random_hex(6) / file_name;
  Status saved = write_atomic(target, *bytes, 0600);
  if (!saved.ok()) {
    notice_error(out_, "Не прикрепить «" + name + "»: " + saved.error());
    return;
  }
  add({{"kind", is_image_name(file_name) ? "image" : "file"},
       {"name", file_name},
       {"path", target.string()}});
}

// An unknown id changes nothing.
void Attachments::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const json& item) { return item["id"] == id; }),
               items_.end());
}

json Attachments::take() {
  json all = json::array();
  {
    std::lock_guard lock(mutex_);
    for (auto& item : items_) all.push_back(std::move(item));
    items_.clear();
  }
  // The chips are cleared only when something was taken.
  if (!all.empty()) out_.send({{"type", "clearAttachments"}});
  return all;
}

}  // namespace zhost
