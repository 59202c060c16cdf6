/*
 * Checks that pipe_to_command feeds the whole text, over 200000 bytes and ending in Cyrillic, to a
 * command's input, and fails for a failing or missing program.
 */
#include "workspace/clipboard.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zhost {
namespace {

TEST(PipeToCommand, HandsTheWholeTextToTheToolAndReportsItsFailure) {
  zr::testing::TempHome home;
  auto file = home.home() / "got.txt";
  std::string text(200000, 'x');
  text += "\nконец";
  // sh receives the file path as $0, so cat writes exactly what it read into that file.
  ASSERT_TRUE(pipe_to_command({"sh", "-c", "cat > \"$0\"", file.string()}, text).ok());
  EXPECT_EQ(zr::testing::read_file(file), text);
  EXPECT_FALSE(pipe_to_command({"false"}, "x").ok());
  EXPECT_FALSE(pipe_to_command({"no-such-clipboard-tool"}, "x").ok());
}

}  // namespace
}  // namespace zhost
