/*
 * Checks where inject_script places a tag, the exact markup of script_tag, and which Content-Type
 * values is_html_type accepts. The placement cases walk a fallback order: after an opening head
 * tag, else after html, else after a doctype, else at the very start but behind a byte order mark.
 * Comments, look-alike tags such as header, and a head that only follows the first body element
 * are passed over.
 */
#include "preview/html_inject.h"

#include <gtest/gtest.h>

namespace zhost::preview {
namespace {

TEST(InjectScript, GoesWhereItRunsFirstAndNeverBreaksTheDocument) {
  // A short marker keeps the expected strings readable.
  const std::string t = "<S>";
  struct Case {
    const char* name;
    std::string html, want;
  };
  const Case cases[] = {
      {"after head", "<!doctype html><html><head><title>x</title></head>",
       "<!doctype html><html><head><S><title>x</title></head>"},
      {"head with attributes holding '>'", "<html><HEAD data-x=\"a>b\" lang='ru'>x",
       "<html><HEAD data-x=\"a>b\" lang='ru'><S>x"},
      {"no head: after html", "<!DOCTYPE html>\n<html lang=\"ru\"><body>hi</body></html>",
       "<!DOCTYPE html>\n<html lang=\"ru\"><S><body>hi</body></html>"},
      {"neither: after the doctype, not before it", "<!doctype html><meta charset=utf-8><p>x",
       "<!doctype html><S><meta charset=utf-8><p>x"},
      {"fragment: at the start", "<p>hello</p>", "<S><p>hello</p>"},
      {"byte order mark stays first", "\xEF\xBB\xBF<p>x</p>", "\xEF\xBB\xBF<S><p>x</p>"},
      {"header is not head", "<html><header>x</header><head>", "<html><S><header>x</header><head>"},
      {"head in a comment is skipped", "<!-- <head> --><html><head>x",
       "<!-- <head> --><html><head><S>x"},
      {"head after the body's first element is not taken", "<body><div>&lt;head&gt;</div><head>",
       "<S><body><div>&lt;head&gt;</div><head>"},
      {"unterminated tag", "<html><head", "<html><S><head"},
      {"empty document", "", "<S>"},
  };
  for (const auto& c : cases) EXPECT_EQ(inject_script(c.html, t), c.want) << c.name;
}

TEST(InjectScript, TagLoadsTheIntermediaryScriptByAbsolutePath) {
  EXPECT_EQ(script_tag(), "<script src=\"/__zezodo/kv.js\"></script>");
}

TEST(IsHtmlType, NamesOnlyHtmlDocuments) {
  const std::pair<const char*, bool> cases[] = {
      {"text/html", true},           {"text/html; charset=utf-8", true},
      {"TEXT/HTML;charset=x", true}, {" text/html", true},
      {"text/htmlx", false},         {"application/xhtml+xml", false},
      {"text/plain", false},         {"", false},
  };
  // Case, a leading space and parameters after ';' are ignored, but the type itself must be
  // exactly text/html.
  for (const auto& [type, want] : cases) EXPECT_EQ(is_html_type(type), want) << type;
}

}  // namespace
}  // namespace zhost::preview
