#pragma once

#include <mutex>
#include <optional>
#include <string_view>

namespace zr {

// The main page's zoom factor: 1.0 at every launch, steps of 0.1 between 0.6 and 2.0.
class Zoom {
 public:
  // Applies "zoom_in", "zoom_out" or "zoom_reset" and gives the new factor; nothing for other ids.
  std::optional<double> apply(std::string_view id);
  double factor() const;

 private:
  mutable std::mutex mutex_;
  double factor_ = 1.0;
};

}  // namespace zr
