/*
 * Turns what the previewed page reports into attachment objects of one fixed shape. Every string
 * goes through text_of, which keeps only strings, makes them valid UTF-8 and cuts them to a
 * per-field character limit. place_of gathers the page, selector and tag fields that both
 * attachment kinds share.
 */
#include "workspace/design_notes.h"

#include "base/text.h"
#include "core/utf8.h"

namespace zhost {
namespace {

// A missing key, a non-object or a non-string value gives an empty string, so a badly shaped
// report never fails the attachment.
std::string text_of(const json& j, const char* key, std::size_t limit) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return zr::utf8_cut_chars(zr::valid_utf8(it->get_ref<const std::string&>()), limit);
}

// Where on the page a note belongs: enough for the agent to find the element in the sources.
json place_of(const json& info) {
  return {{"page", text_of(info, "page", kMaxPlaceText)},
          {"selector", text_of(info, "selector", kMaxPlaceText)},
          {"tag", text_of(info, "tag", kMaxPlaceText)}};
}

}  // namespace

std::optional<json> pins_attachment(const json& items) {
  if (!items.is_array()) return std::nullopt;
  json pins = json::array();
  for (const json& item : items) {
    if (pins.size() == kMaxPins) break;
    if (!item.is_object()) continue;
    json pin = place_of(item);
    // `n` counts only kept pins, after non-objects are skipped, so the numbers run 1, 2, 3 without
    // gaps.
    pin["n"] = pins.size() + 1;
    pin["note"] = text_of(item, "note", kMaxPinNote);
    pin["text"] = text_of(item, "text", kMaxElementText);
    pins.push_back(std::move(pin));
  }
  if (pins.empty()) return std::nullopt;
  return json{{"kind", "pins"},
              {"name", "📍 Метки на странице: " + std::to_string(pins.size())},
              {"items", std::move(pins)}};
}

std::optional<json> text_edit_attachment(const json& old_text, const json& new_text,
                                         const json& info) {
  if (!old_text.is_string() || !new_text.is_string()) return std::nullopt;
  json wrap = {{"old", old_text}, {"new", new_text}};
  std::string before = text_of(wrap, "old", kMaxEditText);
  std::string after = text_of(wrap, "new", kMaxEditText);
  // Compared after cutting, so two texts that differ only past kMaxEditText characters count as
  // unchanged.
  if (before == after) return std::nullopt;
  json edit = place_of(info);
  edit["kind"] = "textEdit";
  // An edit that empties the text is named after its old text instead.
  edit["name"] = "✎ «" + zr::utf8_cut_chars(after.empty() ? before : after, 40) + "»";
  edit["old"] = before;
  edit["new"] = after;
  return edit;
}

}  // namespace zhost
