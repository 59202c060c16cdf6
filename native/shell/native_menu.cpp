/*
 * Builds the window's menu bar from the model that build_menu returns. Each model menu becomes a
 * QMenu whose separators are collapsed, system items are wired to the web page's editing actions
 * or to the window's state, and custom items pass their id to `on_choice`. Custom shortcuts are
 * converted from the model's notation by qt_shortcut. drop_repeated_shortcuts runs last, over the
 * finished bar, so that the first item with a given key sequence keeps it.
 */
#include "shell/native_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/menu_model.h"

namespace zr::shell {

QString qt_shortcut(const std::string& shortcut) {
  static const std::vector<std::pair<QString, QString>> keys = {
      {"CmdOrCtrl", "Ctrl"}, {"Comma", ","}, {"Backslash", "\\"},
      {"Slash", "/"},        {"Plus", "+"},  {"Minus", "-"},
  };
  QString text = QString::fromStdString(shortcut);
  // Each key gets its own pass, and only a whole part between '+' signs is replaced, so
  // "CmdOrCtrl+Shift+Minus" becomes "Ctrl+Shift+-". After "Plus" is replaced, "Ctrl++" splits into
  // "Ctrl", "", "" in later passes and joins back unchanged.
  for (const auto& [from, to] : keys) {
    QStringList parts = text.split('+');
    for (QString& part : parts) {
      if (part == from) part = to;
    }
    text = parts.join('+');
  }
  // "Ctrl++" rather than "Ctrl+" followed by an empty part.
  return text.endsWith("++") || !text.endsWith('+') ? text : text + "+";
}

namespace {

// A standard item, given the platform's usual behaviour and shortcut.
QAction* system_action(SystemItem which, const QString& label, QMainWindow* window,
                       QWebEngineView* view, QMenu* menu) {
  // The item is added before the switch, so Services, HideOthers and ShowAll still appear, with no
  // shortcut or handler set here.
  auto* action = menu->addAction(label);
  // The slot asks the view for its page when it is clicked, not when it is built, so it reaches
  // whatever page the view holds then.
  const auto page_action = [view](QWebEnginePage::WebAction a) {
    return [view, a] { view->page()->triggerAction(a); };
  };
  switch (which) {
    case SystemItem::Undo:
      action->setShortcut(QKeySequence::Undo);
      // With the view as context object, Qt drops the connection if the view is destroyed.
      QObject::connect(action, &QAction::triggered, view, page_action(QWebEnginePage::Undo));
      break;
    case SystemItem::Redo:
      action->setShortcut(QKeySequence::Redo);
      QObject::connect(action, &QAction::triggered, view, page_action(QWebEnginePage::Redo));
      break;
    case SystemItem::Cut:
      action->setShortcut(QKeySequence::Cut);
      QObject::connect(action, &QAction::triggered, view, page_action(QWebEnginePage::Cut));
      break;
    case SystemItem::Copy:
      action->setShortcut(QKeySequence::Copy);
      QObject::connect(action, &QAction::triggered, view, page_action(QWebEnginePage::Copy));
      break;
    case SystemItem::Paste:
      action->setShortcut(QKeySequence::Paste);
      QObject::connect(action, &QAction::triggered, view, page_action(QWebEnginePage::Paste));
      break;
    case SystemItem::SelectAll:
      action->setShortcut(QKeySequence::SelectAll);
      QObject::connect(action, &QAction::triggered, view, page_action(QWebEnginePage::SelectAll));
      break;
    case SystemItem::CloseWindow:
      action->setShortcut(QKeySequence::Close);
      QObject::connect(action, &QAction::triggered, window, &QWidget::close);
      break;
    // Hide and Minimize both minimize; they differ only in shortcut.
    case SystemItem::Hide:
      action->setShortcut(QKeySequence("Ctrl+H"));
      QObject::connect(action, &QAction::triggered, window, &QWidget::showMinimized);
      break;
    case SystemItem::Minimize:
      action->setShortcut(QKeySequence("Ctrl+M"));
      QObject::connect(action, &QAction::triggered, window, &QWidget::showMinimized);
      break;
    case SystemItem::Maximize:
      // Maximize has no shortcut; a second click restores the normal size.
      QObject::connect(action, &QAction::triggered, window, [window] {
        window->isMaximized() ? window->showNormal() : window->showMaximized();
      });
      break;
    case SystemItem::FullScreen:
      action->setShortcut(QKeySequence::FullScreen);
      QObject::connect(action, &QAction::triggered, window, [window] {
        window->isFullScreen() ? window->showNormal() : window->showFullScreen();
      });
      break;
    case SystemItem::Services:
    case SystemItem::HideOthers:
    case SystemItem::ShowAll:
      break;
  }
  return action;
}

#ifdef __APPLE__
// Given to system_item_exists, which decides whether a system item is shown on this platform.
constexpr bool kMac = true;
#else
constexpr bool kMac = false;
#endif

// Two items with one shortcut make it ambiguous and neither runs ("Закрыть окно" and "Закрыть"
// are the same command): the first item keeps it.
void drop_repeated_shortcuts(QMenuBar* bar) {
  // One set for the whole bar: if "Закрыть окно" in one menu and "Закрыть" in a later menu share
  // Ctrl+W, the later item loses it.
  QSet<QString> taken;
  for (QAction* top : bar->actions()) {
    for (QAction* action : top->menu()->actions()) {
      // Sequences are compared by their text form.
      const QString keys = action->shortcut().toString();
      if (keys.isEmpty()) continue;
      if (taken.contains(keys)) action->setShortcut({});
      taken.insert(keys);
    }
  }
}

}  // namespace

void install_menu(QMainWindow* window, QWebEngineView* view,
                  std::function<void(const std::string&)> on_choice) {
  QMenuBar* bar = window->menuBar();
  for (const Menu& model : build_menu()) {
    QMenu* menu = bar->addMenu(QString::fromStdString(model.title));
    // Starting at true drops a separator at the top of a menu, and two separators in a row become
    // one.
    bool last_was_separator = true;
    for (const MenuEntry& entry : model.entries) {
      const QString label = QString::fromStdString(entry.label);
      switch (entry.kind) {
        case MenuEntry::Kind::Separator:
          if (!last_was_separator) menu->addSeparator();
          last_was_separator = true;
          // continue skips the reset below, so the flag stays true.
          continue;
        case MenuEntry::Kind::System:
          // A system item missing on this platform is skipped without resetting the flag, so the
          // separators on either side of it do not both appear.
          if (!system_item_exists(entry.system, kMac)) continue;
          system_action(entry.system, label, window, view, menu);
          break;
        case MenuEntry::Kind::Custom: {
          QAction* action = menu->addAction(label);
          // The item's id becomes its object name.
          action->setObjectName(QString::fromStdString(entry.id));
          // NoRole stops Qt on macOS from moving the item into the application menu because of its
          // label.
          action->setMenuRole(QAction::NoRole);
          if (!entry.shortcut.empty()) {
            action->setShortcut(QKeySequence(qt_shortcut(entry.shortcut)));
            // ApplicationShortcut makes the key work wherever focus is, including inside the web
            // view.
            action->setShortcutContext(Qt::ApplicationShortcut);
          }
          // on_choice and the id are copied into the slot, so it still has them after this loop
          // and the model are gone.
          QObject::connect(action, &QAction::triggered, window,
                           [on_choice, id = entry.id] { on_choice(id); });
          break;
        }
      }
      last_was_separator = false;
    }
  }
  drop_repeated_shortcuts(bar);
}

}  // namespace zr::shell
