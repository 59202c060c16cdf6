#pragma once
// The pages' own lines for the log (`shell.log`: errors of the window and the chat, which have
// no developer tools) and their notes that need no answer here.

#include "base/log.h"
#include "base/module.h"
#include "base/text.h"
#include "core/utf8.h"

namespace zhost {

class PageLog : public Module {
 public:
  Handlers handlers() override {
    return {
        {"shell.log",
         [](const json& m) {
           auto text = m.find("text");
           if (text != m.end() && text->is_string())
             log_line("окно: " + zr::utf8_cut_chars(text->get<std::string>(), 2000));
         }},
        // The chat asks a development environment's panel for width; this window lays itself
        // out.
        {"tooNarrow", [](const json&) {}},
    };
  }
};

}  // namespace zhost
