// What the user attached reaches the chat as chips and the model as text.
#include <gtest/gtest.h>

#include "agent/task_attachments.h"
#include "agent_fixture.h"

namespace zhost::agent {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// The two text attachments show that only the first one becomes "attach", with its name as the
// title; the second ("второе") appears nowhere in the fields. Ids and paths are dropped, a folder
// is listed with kind "file", and the element keeps its name as given.
TEST(TaskAttachments, ShownAsTheChatShowsAUserMessage) {
  json attachments = {
      {{"id", "a1"}, {"kind", "image"}, {"name", "shot.png"}, {"path", "/x/shot.png"}},
      {{"id", "a2"}, {"kind", "element"}, {"name", "◎ h1#title"}, {"info", {{"tag", "h1"}}}},
      {{"id", "a3"}, {"kind", "text"}, {"name", "выделение"}, {"text", "abc"}},
      {{"id", "a4"}, {"kind", "folder"}, {"name", "src/"}, {"path", "/x/src"}},
      {{"id", "a5"}, {"kind", "text"}, {"name", "второе"}, {"text", "def"}},
  };
  json fields = attachment_fields(attachments);
  EXPECT_EQ(fields["files"], json({{{"kind", "image"}, {"name", "shot.png"}},
                                   {{"kind", "element"}, {"name", "◎ h1#title"}},
                                   {{"kind", "file"}, {"name", "src/"}}}));
  EXPECT_EQ(fields["attach"], json({{"title", "выделение"}, {"text", "abc"}}));
  // An empty array or a value that is not an array yields an empty object, not empty lists.
  EXPECT_TRUE(attachment_fields(json::array()).empty());
  EXPECT_TRUE(attachment_fields("not a list").empty());
}

// The project root is "site", so a.css is inside it while notes.txt, big.txt and blob.bin are
// outside it.
TEST(TaskAttachments, GivenToTheModelWithSmallTextFilesInline) {
  TempDir tmp;
  const fs::path root = tmp.path() / "site";
  write_file(root / "css" / "a.css", "h1 { color: red }");
  write_file(tmp.path() / "notes.txt", "заметки вне проекта");
  // At 30 KiB this file is too large to be copied into the text, so it is only named.
  write_file(tmp.path() / "big.txt", std::string(30 * 1024, 'x'));
  // The string length of 3 keeps the NUL byte that makes this file binary.
  write_file(tmp.path() / "blob.bin", std::string("a\0b", 3));
  json attachments = {
      {{"kind", "file"}, {"name", "a.css"}, {"path", (root / "css" / "a.css").string()}},
      {{"kind", "file"}, {"name", "notes.txt"}, {"path", (tmp.path() / "notes.txt").string()}},
      {{"kind", "file"}, {"name", "big.txt"}, {"path", (tmp.path() / "big.txt").string()}},
      {{"kind", "file"}, {"name", "blob.bin"}, {"path", (tmp.path() / "blob.bin").string()}},
      {{"kind", "link"}, {"name", "пример"}, {"text", "https://example.com/"}},
      {{"kind", "element"}, {"name", "◎ a"}, {"info", {{"selector", "a#go"}}}},
  };
  std::string text = attachments_for_model(attachments, root);
  // rfind with position 0 checks for a prefix: the heading, then the file with its path relative
  // to the root and its contents in a fenced block.
  EXPECT_EQ(
      text.rfind(
          "\n\nВложения:\n- файл a.css (в проекте: css/a.css)\n```\nh1 { color: red }\n```\n", 0),
      0u)
      << text;
  EXPECT_NE(text.find("заметки вне проекта"), std::string::npos);
  EXPECT_NE(text.find("notes.txt, вне проекта"), std::string::npos);
  EXPECT_EQ(text.find("xxxx"), std::string::npos) << "a large file is named, not inlined";
  EXPECT_NE(text.find("- файл blob.bin"), std::string::npos);
  EXPECT_NE(text.find("- ссылка: https://example.com/\n"), std::string::npos);
  // The element's info goes in as compact JSON, not as its display name.
  EXPECT_NE(text.find(R"(- элемент страницы в предпросмотре: {"selector":"a#go"})"),
            std::string::npos);
  EXPECT_EQ(attachments_for_model(json::array(), root), "");
}

// The root "/nowhere" is not read, because none of these kinds refer to files.
TEST(TaskAttachments, DesignPinsAndTextEditsReadAsInstructionsForTheModel) {
  json attachments = {
      {{"kind", "pins"},
       {"name", "📍 Метки на странице: 2"},
       {"items",
        {{{"n", 1}, {"note", "крупнее"}, {"selector", "h1"}},
         {{"n", 2}, {"note", "убрать"}, {"selector", "footer"}}}}},
      {{"kind", "textEdit"},
       {"name", "✎ «Новое»"},
       {"old", "Старое"},
       {"new", "Новое"},
       {"selector", "#t"},
       {"page", "/"},
       {"tag", "p"}},
  };
  std::string text = attachments_for_model(attachments, "/nowhere");
  // Each pin is numbered and indented by two spaces, followed by its whole item as compact JSON;
  // keys come out in alphabetical order, so "n" comes before "note" and "selector".
  EXPECT_NE(text.find("  1. {\"n\":1,\"note\":\"крупнее\",\"selector\":\"h1\"}\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  2. "), std::string::npos);
  EXPECT_NE(text.find(R"("new":"Новое","old":"Старое","page":"/","selector":"#t")"),
            std::string::npos)
      << text;
  // In the chat fields a text edit is shown as kind "element" under its own name.
  EXPECT_EQ(attachment_fields(attachments)["files"][1],
            json({{"kind", "element"}, {"name", "✎ «Новое»"}}));
}

}  // namespace
}  // namespace zhost::agent
