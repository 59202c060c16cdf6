#pragma once
// What the user marks on the previewed page in design mode (comment pins, changed texts) becomes
// an attachment of the next task. The page runs project code, so whatever it reports is cut to a
// fixed shape and fixed lengths before it reaches the agent.

#include <optional>

#include "base/module.h"

namespace zhost {

inline constexpr std::size_t kMaxPins = 30;
inline constexpr std::size_t kMaxPinNote = 1000;
inline constexpr std::size_t kMaxEditText = 2000;
inline constexpr std::size_t kMaxPlaceText = 300;  // selector, page, tag, trail
inline constexpr std::size_t kMaxElementText = 200;

// {kind "pins", name, items: [{n, note, page, selector, tag, text}]}, or nothing for no pins.
std::optional<json> pins_attachment(const json& items);

// {kind "textEdit", name, old, new, page, selector, tag}, or nothing when the text did not change.
std::optional<json> text_edit_attachment(const json& old_text, const json& new_text,
                                         const json& info);

}  // namespace zhost
