// The preview's PDF and screenshot through the host's standard input and output: the project's
// own preview server, a headless browser, the file in the project and the picture in the chat.
#include <gtest/gtest.h>

#include "host_process.h"
#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using test::HostProcess;
using test::json;
using test::of_type;
using zr::testing::TempHome;

TEST(PageExportProcess, ThePreviewedPageIsSavedAsPdfAndAttachedAsAPicture) {
  TempHome home;
  const fs::path site = home.home() / "Zezodo" / "Кофейня";
  zr::testing::write_file(site / "index.html",
                          "<!doctype html><meta charset=utf-8><h1>Кофейня</h1>\n");
  HostProcess host(home.home());
  host.send({{"type", "shell.ready"}});
  host.send({{"type", "shell.openProject"}, {"path", site.string()}});
  host.send({{"type", "preview"}});
  json preview = host.wait_type("shell.preview", 0, std::chrono::seconds(30));
  ASSERT_TRUE(preview.is_object()) << host.log();
  const std::string origin = preview["origin"];

  std::size_t mark = host.count();
  host.send({{"type", "shell.exportPdf"}, {"origin", origin}, {"path", "/"}});
  host.send({{"type", "shell.screenshot"},
             {"origin", origin},
             {"width", 640},
             {"height", 480},
             {"mobile", false}});
  json done = host.wait_type("shell.pdfDone", mark, std::chrono::seconds(90));
  ASSERT_TRUE(done.is_object()) << host.log();
  EXPECT_EQ(fs::path(done["abs"].get<std::string>()).parent_path(), site);
  EXPECT_TRUE(zr::testing::read_file(done["abs"].get<std::string>()).starts_with("%PDF-"));
  EXPECT_EQ(done["pages"], 1);

  json chip = host.wait_type("attached", mark, std::chrono::seconds(90));
  ASSERT_TRUE(chip.is_object()) << host.log();
  EXPECT_EQ(chip["kind"], "image");
  EXPECT_TRUE(fs::exists(site / "exports" / chip["text"].get<std::string>()));
  EXPECT_TRUE(host.wait_type("shell.shotDone", mark).is_object());

  // Something that is not this machine's preview is never fetched.
  mark = host.count();
  host.send({{"type", "shell.exportPdf"}, {"origin", "http://192.0.2.1:80"}});
  json refused = host.wait_type("shell.pdfError", mark);
  ASSERT_TRUE(refused.is_object());
  EXPECT_EQ(refused["text"],
            "PDF не сохранён: сохранить можно только страницу предпросмотра на этом компьютере "
            "(127.0.0.1 или localhost)");
  EXPECT_EQ(host.close_and_wait(), 0);
}

}  // namespace
}  // namespace zhost
