# Writes the preview page script (the given files, in order, inside one function scope so that
# nothing leaks into the page's globals) as a C++ string.
set(body "")
foreach(src IN LISTS SOURCES)
  file(READ ${src} text)
  string(APPEND body "${text}\n")
endforeach()
if(body MATCHES "\\)zkvjs\"")
  message(FATAL_ERROR "the script contains the string delimiter )zkvjs\"")
endif()
file(WRITE ${OUT}.tmp
  "// Generated from host/preview/kv/*.js; edit those.\n"
  "#include \"preview/kv_script.h\"\n\n"
  "namespace zhost::preview {\n\n"
  "std::string_view kv_script() {\n"
  "  static constexpr std::string_view text = R\"zkvjs((function () {\n'use strict';\n"
  "${body})();\n)zkvjs\";\n"
  "  return text;\n"
  "}\n\n"
  "}  // namespace zhost::preview\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
