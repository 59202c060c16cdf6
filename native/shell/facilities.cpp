/*
 * Serves the page's file-dialog and relaunch requests with Qt, reporting each outcome through its
 * Done callback. open_dialog checks the options first, then opens a non-blocking QFileDialog. Its
 * finished handler reports null on cancel, otherwise one path or an array of paths. relaunch runs
 * the before_relaunch hook, starts the saved executable detached and ends the event loop.
 */
#include "shell/facilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>

namespace zr::shell {

using nlohmann::json;

QtFacilities::QtFacilities(QWidget* window, std::function<void()> before_relaunch)
    : window_(window),
      before_relaunch_(std::move(before_relaunch)),
      executable_(QCoreApplication::applicationFilePath()) {}

namespace {

// Options come from the page: a field of another type is refused, never taken as a default.
bool sound_options(const json& options) {
  if (!options.is_object()) return false;
  // A key may be missing or null; otherwise its value must pass the given type test, so
  // "multiple": "yes" fails.
  auto is = [&](const char* key, bool (json::*type)() const noexcept) {
    auto it = options.find(key);
    return it == options.end() || it->is_null() || ((*it).*type)();
  };
  return is("directory", &json::is_boolean) && is("multiple", &json::is_boolean) &&
         is("title", &json::is_string) && is("defaultPath", &json::is_string);
}

}  // namespace

void QtFacilities::open_dialog(const json& options, Done done) {
  if (!sound_options(options)) {
    return done(fail("dialog.open: directory и multiple — да/нет, title и defaultPath — текст"));
  }
  // Comparing with true turns a null value, which passed the check, into false.
  const bool directory = options.value("directory", json(false)) == true;
  const bool multiple = options.value("multiple", json(false)) == true;
  // A null title passes the check but is not a string, so it gives the empty title.
  const std::string title = options.contains("title") && options["title"].is_string()
                                ? options["title"].get<std::string>()
                                : std::string();
  auto* dialog = new QFileDialog(window_, QString::fromStdString(title));
  // The dialog deletes itself once closed, so nothing else owns it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(directory  ? QFileDialog::Directory
                      : multiple ? QFileDialog::ExistingFiles
                                 : QFileDialog::ExistingFile);
  if (directory) dialog->setOption(QFileDialog::ShowDirsOnly);
  // Without a folder of its own the dialog would open where the process started.
  dialog->setDirectory(options.contains("defaultPath") && options["defaultPath"].is_string()
                           ? QString::fromStdString(options["defaultPath"].get<std::string>())
                           : QDir::homePath());
  // Using the dialog as context ties the connection to the dialog's lifetime.
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, multiple, directory, done](int r) {
                     if (r != QDialog::Accepted || dialog->selectedFiles().isEmpty())
                       return done(json(nullptr));
                     json chosen = json::array();
                     for (const QString& file : dialog->selectedFiles())
                       chosen.push_back(file.toStdString());
                     // An array only for several files; a folder or a single file comes back as
                     // the first path's string.
                     done(multiple && !directory ? chosen : chosen.front());
                   });
  // open returns at once, and done is called later from the finished handler.
  dialog->open();
}

void QtFacilities::relaunch(Done done) {
  // The hook runs before the new process starts, so the new instance finds free what the hook
  // released.
  if (before_relaunch_) before_relaunch_();
  const bool started = QProcess::startDetached(executable_, {});
  // On failure the application keeps running, though the hook has already run.
  if (!started) return done(fail("не удалось перезапустить приложение"));
  done(json(nullptr));
  // done is called before the loop is asked to end with code 0.
  QCoreApplication::exit(0);
}

}  // namespace zr::shell
