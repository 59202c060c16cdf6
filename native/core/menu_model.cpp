/*
 * Describes the application's six menus as plain data and handles a chosen item. `build_menu`
 * assembles custom items, which carry an id and an optional shortcut, platform items, which carry
 * a `SystemItem`, and separators; `system_item_exists` tells which platform items apply on a given
 * system. `on_menu_event` takes a chosen custom id and sends it to quitting, to zoom or to the
 * page, in that order.
 */
#include "core/menu_model.h"

#include "core/close_guard.h"
#include "core/platform.h"
#include "core/zoom.h"

namespace zr {

namespace {

// A custom item carries the id that `on_menu_event` receives later.
MenuEntry item(std::string id, std::string label, std::string shortcut = {}) {
  return {MenuEntry::Kind::Custom, std::move(id), std::move(label), std::move(shortcut)};
}
// Platform items carry no id or shortcut; the platform supplies behaviour and shortcut.
MenuEntry system(SystemItem which, std::string label) {
  return {MenuEntry::Kind::System, {}, std::move(label), {}, which};
}
MenuEntry separator() { return {MenuEntry::Kind::Separator, {}, {}, {}}; }

}  // namespace

bool system_item_exists(SystemItem which, bool mac) {
  if (mac) return true;
  // Off macOS, Services, Hide, HideOthers and ShowAll are false; every other item exists on both.
  return which != SystemItem::Services && which != SystemItem::Hide &&
         which != SystemItem::HideOthers && which != SystemItem::ShowAll;
}

std::vector<Menu> build_menu() {
  using R = Menu::Role;
  using S = SystemItem;
  // CloseWindow appears twice, in the file menu and the window menu; the site item's label joins
  // the fixed prefix to `kSiteDomain`.
  return {
      {R::Plain,
       "Zorevo RI",
       {item("about", "О Zorevo RI"), item("check_updates", "Проверить обновления…"), separator(),
        item("settings", "Учётная запись и тариф…", "CmdOrCtrl+Comma"),
        item("connectors", "Коннекторы…"), separator(), system(S::Services, "Службы"), separator(),
        system(S::Hide, "Скрыть Zorevo RI"), system(S::HideOthers, "Скрыть остальные"),
        system(S::ShowAll, "Показать все"), separator(),
        item("quit", "Выйти из Zorevo RI", "CmdOrCtrl+Q")}},
      {R::Plain,
       "Файл",
       {item("new_chat", "Новая беседа", "CmdOrCtrl+N"),
        item("new_project", "Новый проект", "CmdOrCtrl+Shift+N"),
        item("open_folder", "Открыть папку…", "CmdOrCtrl+O"), separator(),
        system(S::CloseWindow, "Закрыть окно")}},
      {R::Plain,
       "Правка",
       {system(S::Undo, "Отменить"), system(S::Redo, "Повторить"), separator(),
        system(S::Cut, "Вырезать"), system(S::Copy, "Копировать"), system(S::Paste, "Вставить"),
        system(S::SelectAll, "Выделить всё")}},
      {R::Plain,
       "Вид",
       {item("toggle_side", "Беседы и проекты", "CmdOrCtrl+B"),
        item("toggle_pane", "Рабочая панель", "CmdOrCtrl+Backslash"), separator(),
        item("view_preview", "Предпросмотр", "CmdOrCtrl+1"),
        item("view_code", "Код", "CmdOrCtrl+2"), item("view_terminal", "Терминал", "CmdOrCtrl+J"),
        separator(), item("zoom_in", "Крупнее", "CmdOrCtrl+Plus"),
        item("zoom_out", "Мельче", "CmdOrCtrl+Minus"),
        item("zoom_reset", "Обычный размер", "CmdOrCtrl+0"), separator(),
        system(S::FullScreen, "Полный экран")}},
      {R::Window,
       "Окно",
       {system(S::Minimize, "Свернуть"), system(S::Maximize, "Масштаб"), separator(),
        system(S::CloseWindow, "Закрыть")}},
      {R::Help,
       "Справка",
       {item("docs", "Документация Zorevo RI"), item("whats_new", "Что нового"),
        item("shortcuts", "Горячие клавиши", "CmdOrCtrl+Slash"), separator(),
        item("site", "Сайт " + std::string(kSiteDomain)),
        item("data_folder", "Показать папку данных")}},
  };
}

void on_menu_event(std::string_view id, const CloseGuard& guard, Zoom& zoom, Platform& platform) {
  if (id == "quit") {
    // Quitting goes through the close guard: when `allow_close` refuses, the application keeps
    // running and nothing else happens.
    if (allow_close(guard, platform)) platform.exit(0);
    return;
  }
  // Zoom ids are handled natively and never reach the page; any id zoom does not recognise falls
  // through.
  if (const auto factor = zoom.apply(id)) {
    platform.set_zoom(*factor);
    return;
  }
  // Every other id, including those the core does not know, goes to the page as a "menu" event
  // carrying the id.
  platform.emit("menu", std::string(id));
}

}  // namespace zr
