#pragma once
// A value or a failure text: native operations report failures as values, and the bridge,
// the request dispatcher and the host protocol turn the text into a rejection or an `error`.

#include <string>
#include <utility>
#include <variant>

namespace zr {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

struct Done {};  // the value of operations that succeed with nothing

template <class T = Done>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  template <class U = T, class = std::enable_if_t<std::is_same_v<U, Done>>>
  Result() : state_(std::in_place_index<0>, Done{}) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Failure> state_;
};

using Status = Result<Done>;

}  // namespace zr
