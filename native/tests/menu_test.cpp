/*
 * Tests the menu layer. It covers how Zoom steps between its bounds, the layout build_menu
 * returns, and which system items exist with and without the Mac flag. It also covers how
 * on_menu_event and allow_close route through the close guard to a RecordingPlatform. Each test
 * builds its own guard, zoom and platform, so no state carries between them.
 */
#include "core/menu_model.h"

#include <gtest/gtest.h>

#include <set>

#include "core/close_guard.h"
#include "core/zoom.h"
#include "testing/recording_platform.h"

namespace zr {
namespace {

double press(Zoom& zoom, const std::string& id, int times) {
  double f = zoom.factor();
  // apply returns an empty optional for ids that are not zoom commands, and it is dereferenced
  // unchecked, so only zoom ids may be passed here.
  for (int i = 0; i < times; ++i) f = *zoom.apply(id);
  return f;
}

TEST(Zoom, StepsStayExactTenthsWithinBounds) {
  Zoom zoom;
  // From 1.0, eleven steps in would reach 2.1, so 2.0 is the upper bound. Five steps out would
  // reach 0.5 but give 0.6. Exact == comparisons check that each step lands on an exact tenth.
  EXPECT_EQ(press(zoom, "zoom_in", 11), 2.0);
  EXPECT_EQ(press(zoom, "zoom_reset", 1), 1.0);
  EXPECT_EQ(press(zoom, "zoom_out", 5), 0.6);
  press(zoom, "zoom_reset", 1);
  press(zoom, "zoom_in", 3);
  EXPECT_EQ(press(zoom, "zoom_out", 3), 1.0);
  EXPECT_EQ(press(zoom, "zoom_in", 7), 1.7);
  EXPECT_FALSE(zoom.apply("new_chat"));
}

TEST(Menu, LayoutHasUniqueIdsAndTheRightRoles) {
  const auto menus = build_menu();
  ASSERT_EQ(menus.size(), 6u);
  EXPECT_EQ(menus[4].role, Menu::Role::Window);
  EXPECT_EQ(menus[5].role, Menu::Role::Help);
  std::set<std::string> ids;
  for (const auto& menu : menus) {
    for (const auto& e : menu.entries) {
      if (e.kind == MenuEntry::Kind::Custom) {
        EXPECT_TRUE(ids.insert(e.id).second) << e.id;
      }
    }
  }
  // The six menus hold 21 distinct custom ids, and insert returning false flags any repeat.
  EXPECT_EQ(ids.size(), 21u);
  EXPECT_EQ(menus[3].entries[0].shortcut, "CmdOrCtrl+B");
  EXPECT_EQ(menus[5].entries[4].label, "Сайт zorevo.ri");
}

TEST(Menu, ApplicationMenuItemsOnlyOnTheMac) {
  const std::vector<std::pair<SystemItem, bool>> linux_has = {
      {SystemItem::Services, false},   {SystemItem::Hide, false},
      {SystemItem::HideOthers, false}, {SystemItem::ShowAll, false},
      {SystemItem::Minimize, true},    {SystemItem::CloseWindow, true},
      {SystemItem::Copy, true},        {SystemItem::FullScreen, true},
  };
  for (const auto& [which, here] : linux_has) {
    // Services, Hide, HideOthers and ShowAll exist only when the second argument is true, while
    // the other listed items exist either way.
    EXPECT_EQ(system_item_exists(which, false), here) << static_cast<int>(which);
    EXPECT_TRUE(system_item_exists(which, true)) << static_cast<int>(which);
  }
}

TEST(Menu, Events) {
  testing::RecordingPlatform platform;
  CloseGuard guard;
  Zoom zoom;
  on_menu_event("new_chat", guard, zoom, platform);
  on_menu_event("zoom_in", guard, zoom, platform);
  // With no guard text, quit exits at once with code 0. The zoom_in before it goes to the
  // platform's zoom list rather than to events.
  on_menu_event("quit", guard, zoom, platform);
  guard.set("• работа");
  // Once the guard is set, quit emits a closeGuard event carrying the text and brings the window
  // forward instead of exiting.
  on_menu_event("quit", guard, zoom, platform);

  const auto events = platform.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "menu");
  EXPECT_EQ(events[0].payload, "new_chat");
  EXPECT_EQ(events[1].event, "closeGuard");
  EXPECT_EQ(events[1].payload, "• работа");
  EXPECT_EQ(platform.zooms, std::vector<double>{1.1});
  EXPECT_EQ(platform.calls(), (std::vector<std::string>{"exit 0", "bring_forward"}));
}

TEST(CloseGuard, EmptyTextStillAsks) {
  testing::RecordingPlatform platform;
  CloseGuard guard;
  // A guard that was never set allows closing. Setting it to an empty string still blocks and
  // sends an event with an empty payload, so being set counts, not the text.
  EXPECT_TRUE(allow_close(guard, platform));
  guard.set("");
  EXPECT_FALSE(allow_close(guard, platform));
  ASSERT_EQ(platform.events().size(), 1u);
  EXPECT_EQ(platform.events()[0].payload, "");
}

}  // namespace
}  // namespace zr
