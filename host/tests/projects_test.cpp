/*
 * Tests the project list kept in a workspace JSON file and the function that turns a task's text
 * into a folder name. The tab test drives one ProjectList through opening, inserting and closing
 * tabs and saves it. A second ProjectList then reads the same file, showing that the current
 * project, the tabs and the active tab survive. A damaged file must give an empty list.
 */
#include "workspace/projects.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zhost {
namespace {

TEST(FolderName, MadeFromTheFirstWordsOfTheTask) {
  struct Case {
    std::string task, name;
  } cases[] = {
      {"Сайт для кофейни «Зерно» — меню и карта", "Сайт для кофейни Зерно меню"},
      {"Landing page: pricing, FAQ!", "Landing page pricing FAQ"},
      {"  ../../etc/passwd  ", "etc passwd"},
      {"", "Новый проект"},
      {"!!! ??? …", "Новый проект"},
      {"node_modules", "Новый проект"},
      {"первая строка\nвторая строка", "первая строка"},
      {"Очень длинное название проекта которое никак не помещается в папку",
       "Очень длинное название проекта которое"},
  };
  // Streaming the task into the failure message shows which row broke, since a loop over a table
  // otherwise reports only the two values.
  for (const auto& c : cases) EXPECT_EQ(folder_name_for(c.task), c.name) << c.task;
}

TEST(ProjectList, TabsKeepANeighbourActiveAndSurviveARestart) {
  zr::testing::TempHome home;
  auto file = home.home() / "workspace.json";
  ProjectList list(file);
  Project site = list.open(home.home() / "site");
  for (const char* id : {"a", "b", "c"}) list.open_tab(id);
  EXPECT_EQ(list.tabs().items, (std::vector<std::string>{"a", "b", "c"}));
  list.tabs().active = "b";
  list.open_tab("d");  // opens beside the active tab
  EXPECT_EQ(list.tabs().items, (std::vector<std::string>{"a", "b", "d", "c"}));
  EXPECT_TRUE(list.close_tab("d"));
  EXPECT_EQ(list.tabs().active, "c");  // the tab that took its place
  EXPECT_TRUE(list.close_tab("c"));
  EXPECT_EQ(list.tabs().active, "b");  // the last one: the one before
  EXPECT_FALSE(list.close_tab("zzz"));
  // The second ProjectList is built from the same file, so this save has to succeed before it.
  ASSERT_TRUE(list.save().ok());

  ProjectList again(file);
  ASSERT_TRUE(again.current());
  EXPECT_EQ(again.current()->id, site.id);
  EXPECT_EQ(again.tabs().items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(again.active(), "b");

  EXPECT_TRUE(again.remove(site.root));
  EXPECT_FALSE(again.current());
  EXPECT_EQ(again.active(), "");  // the project-less state has its own tabs
}

TEST(ProjectList, DamagedStateStartsEmpty) {
  zr::testing::TempHome home;
  auto file = home.home() / "workspace.json";
  // The JSON is cut short, and its entries hold a number and a relative path, so nothing in it
  // should load.
  zr::testing::write_file(file, "{\"projects\": [{\"path\": 5}, {\"path\": \"relative\"}");
  ProjectList list(file);
  EXPECT_TRUE(list.projects().empty());
  EXPECT_FALSE(list.current());
}

}  // namespace
}  // namespace zhost
