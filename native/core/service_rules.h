#pragma once
// What the agent host may ask of the native layer: which folders go to the Trash, which links
// open, which applications start on which items.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zr {

// The maker's two support mailboxes, the only "mailto:" links that open.
inline constexpr std::array<std::string_view, 2> kSupportMailboxes = {"support@zorevo.ri",
                                                                      "privacy@zorevo.ri"};

// Applications that `openWith` may start, and of them the terminals, which open folders only.
inline constexpr std::array<std::string_view, 11> kOpenableApps = {
    "Zed",      "Warp",     "iTerm",     "Cursor",       "Ghostty",           "Windsurf",
    "WebStorm", "Terminal", "Zorevo RI", "Sublime Text", "Visual Studio Code"};
inline constexpr std::array<std::string_view, 4> kTerminalApps = {"Warp", "iTerm", "Ghostty",
                                                                  "Terminal"};

// Folders directly in the home folder that never go to the Trash.
inline constexpr std::array<std::string_view, 12> kProtectedFolders = {
    "Desktop", "Documents",    "Downloads", "Pictures", "Music",   "Movies",
    "Public",  "Applications", "Developer", "AppData",  "Library", "Zezodo"};

// The canonical item of a `trash` request when it may go to the Trash.
Result<std::filesystem::path> trashable_folder(const std::string& path);

bool url_may_open(std::string_view url);

bool is_openable_app(std::string_view app);
bool is_terminal_app(std::string_view app);

}  // namespace zr
