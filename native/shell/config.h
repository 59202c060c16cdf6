#pragma once
// The application's compiled-in configuration: there is no configuration file at run time.

namespace zr::config {

inline constexpr const char* kProductName = "Zorevo RI";
inline constexpr const char* kVersion = "2.0.20";
inline constexpr const char* kBundleId = "ri.zorevo.desktop";
inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "Zorevo RI";
inline constexpr int kWindowWidth = 1440;
inline constexpr int kWindowHeight = 900;
inline constexpr int kWindowMinWidth = 900;
inline constexpr int kWindowMinHeight = 600;

// The pages are served on this secure scheme: zorevo://app/index.html.
inline constexpr const char* kPageScheme = "zorevo";
inline constexpr const char* kPageHost = "app";
inline constexpr const char* kStartPage = "index.html";

// Import links arrive on this scheme.
inline constexpr const char* kLinkScheme = "zezodo";

}  // namespace zr::config
