#include "core/zoom.h"

#include <algorithm>
#include <cmath>

namespace zr {

std::optional<double> Zoom::apply(std::string_view id) {
  std::lock_guard lock(mutex_);
  double next;
  if (id == "zoom_in") {
    next = std::min(factor_ + 0.1, 2.0);
  } else if (id == "zoom_out") {
    next = std::max(factor_ - 0.1, 0.6);
  } else if (id == "zoom_reset") {
    next = 1.0;
  } else {
    return std::nullopt;
  }
  // Hundredths, halves away from zero: the steps stay exact tenths.
  factor_ = std::round(next * 100.0) / 100.0;
  return factor_;
}

double Zoom::factor() const {
  std::lock_guard lock(mutex_);
  return factor_;
}

}  // namespace zr
