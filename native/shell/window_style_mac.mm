#include "shell/window_style.h"

#import <AppKit/AppKit.h>

#include <QWidget>

namespace zr::shell {

void style_main_window(QWidget* window) {
  NSView* view = reinterpret_cast<NSView*>(window->winId());
  NSWindow* ns_window = [view window];
  if (!ns_window) return;
  ns_window.titlebarAppearsTransparent = YES;
  ns_window.titleVisibility = NSWindowTitleHidden;
  ns_window.styleMask |= NSWindowStyleMaskFullSizeContentView;
}

}  // namespace zr::shell
