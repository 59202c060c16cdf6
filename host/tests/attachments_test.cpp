/*
 * Exercises Attachments, which turns shell messages (paths, text, picked elements, pins, text
 * edits and pasted data) into chips sent through the outbox and into a list the agent collects
 * with take(). It also exercises element_info, which reduces an element description sent by the
 * page to a fixed shape. Each test sends messages through handle(), which must return true for
 * every type used here. It then calls worker.drain() before reading the outbox, because the
 * results are only checked once the worker has run. RecordingOutbox collects sent messages by
 * type, and TempHome supplies a home folder and a folder outside it.
 */
#include "workspace/attachments.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/recording_outbox.h"
#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zhost::testing::RecordingOutbox;
using zr::testing::TempHome;

TEST(Attachments, ChipsForWhatTheUserAddsAndTheAgentTakesThemAll) {
  TempHome home;
  zr::testing::write_file(home.home() / "site" / "index.html", "x");
  // Logo.PNG still gets the image kind below, so the kind does not depend on the case of the
  // extension.
  zr::testing::write_file(home.home() / "site" / "img" / "Logo.PNG", "x");
  zr::testing::write_file(home.outside() / "secret.txt", "s");
  RecordingOutbox out;
  Worker worker("test");
  Attachments attachments(out, worker, home.home() / "data" / "attachments");

  auto send = [&](json m) { ASSERT_TRUE(attachments.handle(m)); };
  // These paths give a file chip, a folder chip and an image chip; the file outside the home
  // folder gives the first of the two errors counted below.
  send({{"type", "shell.attachPaths"},
        {"paths",
         {(home.home() / "site" / "index.html").string(), (home.home() / "site" / "img").string(),
          (home.home() / "site" / "img" / "Logo.PNG").string(),
          (home.outside() / "secret.txt").string()}}});
  send({{"type", "shell.attachText"}, {"name", "app.js:3–5"}, {"content", "let x = 1;"}});
  send({{"type", "shell.attachElement"}, {"info", {{"selector", "h1#title"}, {"tag", "h1"}}}});
  // The name carries parent steps, but only its last part, снимок.png, appears in the chip and in
  // the stored file's name.
  send({{"type", "attachData"},
        {"name", "../../снимок.png"},
        {"data", "data:image/png;base64,aGVsbG8="}});
  // A payload that is not valid base64 gives the second error and no chip.
  send({{"type", "attachData"}, {"name", "x.png"}, {"data", "data:image/png;base64,***"}});
  // A bare attach asks the shell to open its file picker, which shows up as one shell.pickFiles
  // message.
  send({{"type", "attach"}});
  worker.drain();

  auto chips = out.of_type("attached");
  // Six chips come from three paths, the text, the element and the first pasted image; the two
  // failed items add none.
  ASSERT_EQ(chips.size(), 6u);
  std::vector<std::string> shown;
  for (const auto& c : chips)
    shown.push_back(c["kind"].get<std::string>() + " " + c["text"].get<std::string>());
  // A folder's chip text ends in a slash, and an element's chip shows ◎ before its selector.
  EXPECT_EQ(shown, (std::vector<std::string>{"file index.html", "folder img/", "image Logo.PNG",
                                             "text app.js:3–5", "element ◎ h1#title",
                                             "image снимок.png"}));
  EXPECT_EQ(chips[4]["focus"], true);
  EXPECT_EQ(out.of_type("error").size(), 2u);  // outside the home folder; unreadable data
  EXPECT_EQ(out.of_type("shell.pickFiles").size(), 1u);

  // Detaching the folder by its chip id leaves five items, so every later index shifts down by
  // one: index 2 is the text and index 3 is the element.
  send({{"type", "detach"}, {"id", chips[1]["id"]}});
  worker.drain();
  json taken = attachments.take();
  ASSERT_EQ(taken.size(), 5u);
  EXPECT_EQ(taken[0]["path"], (home.home() / "site" / "index.html").string());
  EXPECT_EQ(taken[2]["text"], "let x = 1;");
  EXPECT_EQ(taken[3]["info"]["selector"], "h1#title");
  // Pasted data is kept in the application's folder under a safe name.
  fs::path pasted = taken[4]["path"].get<std::string>();
  EXPECT_TRUE(zr::testing::read_file(pasted) == "hello");
  EXPECT_EQ(pasted.filename(), "снимок.png");
  // The stored path must start with the attachments folder passed to the constructor.
  EXPECT_TRUE(pasted.string().rfind((home.home() / "data" / "attachments").string(), 0) == 0);

  // The first take() emits one clearAttachments; a second take() on the empty list returns an
  // empty array and emits nothing.
  EXPECT_EQ(out.of_type("clearAttachments").size(), 1u);
  EXPECT_TRUE(attachments.take().empty());
  EXPECT_EQ(out.of_type("clearAttachments").size(), 1u);  // nothing to clear the second time
}

// A picked element comes from the previewed page, which may send anything: only the known fields
// of the right types and lengths reach the agent, and no shape stops the host.
TEST(Attachments, APickedElementKeepsItsFixedShape) {
  json info = {{"selector", 5},
               {"tag", "div"},
               {"text", std::string(100000, 'x')},
               {"html", std::string(5000, '<')},
               {"classes", {"a", 3, std::string(500, 'c')}},
               {"attrs", {{"href", "/x"}, {"onclick", json::array()}, {std::string(80, 'k'), "v"}}},
               {"rect", {{"x", 1.6}, {"y", 2}, {"width", 1e300}, {"height", 4}}},
               {"style", "color: red"},
               {"extra", {{"deep", {1, 2, 3}}}}};
  // The selector 5 is not a string and is dropped. Text and html are cut to 400 and 1600
  // characters. Classes keep only strings, each cut to 100. Attributes keep only string values,
  // and the 80-character name is dropped. The rect goes because its width of 1e300 fails. Style
  // and extra are not known fields.
  auto shaped = element_info(info);
  ASSERT_TRUE(shaped);
  EXPECT_FALSE(shaped->contains("selector"));
  EXPECT_FALSE(shaped->contains("extra"));
  EXPECT_FALSE(shaped->contains("style"));
  EXPECT_FALSE(shaped->contains("rect")) << "a rectangle needs four sound numbers";
  EXPECT_EQ((*shaped)["tag"], "div");
  EXPECT_EQ((*shaped)["text"].get<std::string>().size(), 400u);
  EXPECT_EQ((*shaped)["html"].get<std::string>().size(), 1600u);
  EXPECT_EQ((*shaped)["classes"], json::array({"a", std::string(100, 'c')}));
  EXPECT_EQ((*shaped)["attrs"], json({{"href", "/x"}}));
  // A non-object gives no value at all.
  EXPECT_FALSE(element_info(json::array({1, 2})));

  TempHome home;
  RecordingOutbox out;
  Worker worker("test");
  Attachments attachments(out, worker, home.home() / "data" / "attachments");
  ASSERT_TRUE(attachments.handle({{"type", "shell.attachElement"}, {"info", info}}));
  // A string in place of info is still accepted by handle, but it yields no chip, so only one chip
  // follows.
  ASSERT_TRUE(attachments.handle({{"type", "shell.attachElement"}, {"info", "строка"}}));
  worker.drain();
  auto chips = out.of_type("attached");
  ASSERT_EQ(chips.size(), 1u);
  // With no string selector, the chip text falls back to the tag.
  EXPECT_EQ(chips[0]["text"], "◎ div");
  // The stored info equals what element_info returns when called directly.
  EXPECT_EQ(attachments.take()[0]["info"], *shaped);
}

// The page runs project code: its pins and text edits reach the agent only in a fixed shape.
TEST(Attachments, DesignPinsAndTextEditsBecomeTheNextTasksAttachments) {
  TempHome home;
  RecordingOutbox out;
  Worker worker("test");
  Attachments attachments(out, worker, home.home() / "data" / "attachments");
  auto send = [&](json m) { ASSERT_TRUE(attachments.handle(m)); };

  json pins = json::array();
  // 45 pins, each with an unknown onclick field and a 5000-character note, plus one non-object
  // entry, test the limits on count, keys and note length.
  for (int i = 0; i < 45; ++i)
    pins.push_back({{"n", i + 1},
                    {"note", std::string(5000, 'a')},
                    {"selector", "main > h1"},
                    {"page", "/"},
                    {"tag", "h1"},
                    {"text", "Привет"},
                    {"onclick", "evil()"}});
  pins.push_back("not a pin");
  send({{"type", "shell.sendPins"}, {"items", pins}});
  // An empty list and a non-array items field both produce no chip.
  send({{"type", "shell.sendPins"}, {"items", json::array()}});
  send({{"type", "shell.sendPins"}, {"items", "nope"}});
  json info = {{"selector", "#title"}, {"page", "/about"}, {"tag", "h1"}, {"html", "<b>x</b>"}};
  // These two edits on the same element merge into one, which keeps old from the first edit and
  // new from the second.
  send({{"type", "shell.textEdit"}, {"old", "Привет"}, {"new", "Здравств"}, {"info", info}});
  send({{"type", "shell.textEdit"}, {"old", "Здравств"}, {"new", "Здравствуйте"}, {"info", info}});
  // An edit that changes nothing and one whose old is not a string produce nothing. The last edit,
  // with a non-object info, is still kept, with its new text cut.
  send({{"type", "shell.textEdit"}, {"old", "Same"}, {"new", "Same"}, {"info", info}});
  send({{"type", "shell.textEdit"}, {"old", 5}, {"new", "x"}, {"info", info}});
  send({{"type", "shell.textEdit"}, {"old", "a"}, {"new", std::string(9000, 'b')}, {"info", "x"}});
  worker.drain();

  ASSERT_EQ(out.of_type("attached").size(),
            3u);  // one pin set, two text edits (the second extended)
  json taken = attachments.take();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0]["kind"], "pins");
  // Only 30 of the 45 pins are kept.
  ASSERT_EQ(taken[0]["items"].size(), 30u);
  for (const auto& pin : taken[0]["items"]) {
    std::set<std::string> keys;
    for (const auto& [k, v] : pin.items()) keys.insert(k);
    EXPECT_EQ(keys, (std::set<std::string>{"n", "note", "page", "selector", "tag", "text"}));
    EXPECT_EQ(pin["note"].get<std::string>().size(), 1000u);
  }
  EXPECT_EQ(taken[1]["kind"], "textEdit");
  EXPECT_EQ(taken[1]["old"], "Привет");
  EXPECT_EQ(taken[1]["new"], "Здравствуйте");
  EXPECT_EQ(taken[1]["selector"], "#title");
  // The element's html is not carried into a text edit.
  EXPECT_FALSE(taken[1].contains("html"));
  EXPECT_EQ(taken[2]["new"].get<std::string>().size(), 2000u);
  // A non-object info leaves the selector empty.
  EXPECT_EQ(taken[2]["selector"], "");
}

}  // namespace
}  // namespace zhost
