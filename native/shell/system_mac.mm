// The system services on macOS: the file manager's own Trash call, the Keychain through
// QtKeychain, Finder's reveal, the default handler for links, and "open -a".
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include "core/launch.h"
#include "shell/keychain_jobs.h"
#include "shell/system_services.h"

namespace zr::shell {

namespace fs = std::filesystem;

namespace {

NSURL* file_url(const fs::path& item) {
  std::error_code ec;
  return [NSURL fileURLWithFileSystemRepresentation:item.c_str()
                                        isDirectory:fs::is_directory(item, ec)
                                      relativeToURL:nil];
}

Failure failure(NSError* error, const char* fallback) {
  return fail(error != nil ? std::string(error.localizedDescription.UTF8String) : fallback);
}

}  // namespace

Status trash_item(const fs::path& item) {
  @autoreleasepool {
    NSError* error = nil;
    // The file manager's own call: no Finder scripting, no extra permission, no sound.
    if ([[NSFileManager defaultManager] trashItemAtURL:file_url(item)
                                      resultingItemURL:nil
                                                 error:&error]) {
      return {};
    }
    return failure(error, "не удалось убрать в Корзину");
  }
}

Result<std::optional<std::string>> keychain_get(const std::string& key) {
  return keychain::read(key);
}
Status keychain_set(const std::string& key, const std::string& value) {
  return keychain::write(key, value);
}
Status keychain_delete(const std::string& key) { return keychain::remove(key); }

Status reveal_item(const fs::path& item) {
  @autoreleasepool {
    NSURL* url = file_url(item);
    dispatch_block_t reveal =
        ^{ [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:@[ url ]]; };
    // AppKit wants the main thread; a request from a worker thread waits there briefly.
    if ([NSThread isMainThread]) {
      reveal();
    } else {
      dispatch_sync(dispatch_get_main_queue(), reveal);
    }
    return {};
  }
}

Status open_url(const std::string& url) {
  @autoreleasepool {
    NSURL* link = [NSURL URLWithString:[NSString stringWithUTF8String:url.c_str()]];
    if (link == nil) return fail("неверная ссылка");
    if ([[NSWorkspace sharedWorkspace] openURL:link]) return {};
    return fail("система не открыла ссылку");
  }
}

Status open_with_app(const std::string& app, const fs::path& item) {
  return launch_detached({"/usr/bin/open", "-a", app, item.string()});
}

}  // namespace zr::shell
