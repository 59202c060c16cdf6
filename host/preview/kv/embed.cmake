# Writes the preview page script (the given files, in order, inside one function scope so that
# nothing leaks into the page's globals) as kv.js and as a C++ string in OUT.
set(body "(function () {\n'use strict';\n")
foreach(src IN LISTS SOURCES)
  file(READ ${src} text)
  string(APPEND body "${text}\n")
endforeach()
string(APPEND body "})();\n")
if(body MATCHES "\\)zkvjs\"")
  message(FATAL_ERROR "the script contains the string delimiter )zkvjs\"")
endif()
get_filename_component(dir ${OUT} DIRECTORY)
file(WRITE ${dir}/kv.js.tmp "${body}")
file(COPY_FILE ${dir}/kv.js.tmp ${dir}/kv.js ONLY_IF_DIFFERENT)
file(REMOVE ${dir}/kv.js.tmp)
file(WRITE ${OUT}.tmp
  "// Generated from host/preview/kv/*.js; edit those.\n"
  "#include \"preview/kv_script.h\"\n\n"
  "namespace zhost::preview {\n\n"
  "std::string_view kv_script() {\n"
  "  static constexpr std::string_view text = R\"zkvjs(${body})zkvjs\";\n"
  "  return text;\n"
  "}\n\n"
  "}  // namespace zhost::preview\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
