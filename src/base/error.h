#pragma once
// Errors are values: a message and, optionally, the error underneath it. Wrapping adds context as
// an error travels outwards; people see the whole chain joined by ": ".

#include <expected>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace korrimand {

/// One failure with its optional cause. Copies share the cause chain; immutable once built.
struct Error {
  std::string message;
  std::shared_ptr<const Error> cause;

  /// The outer message, then each cause, joined by ": ".
  [[nodiscard]] std::string render() const;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

/// Builds an error from a format string, as in `make_error("no profile called {}", name)`.
template <typename... Args>
[[nodiscard]] Error make_error(fmt::format_string<Args...> format, Args&&... args) {
  return Error{fmt::format(format, std::forward<Args>(args)...), nullptr};
}

/// The failing return value of a `Result`: `return fail("brightness must be 0-100");`.
template <typename... Args>
[[nodiscard]] std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(make_error(format, std::forward<Args>(args)...));
}
[[nodiscard]] inline std::unexpected<Error> fail(Error error) {
  return std::unexpected(std::move(error));
}

/// Wraps `inner` under a new outer message.
[[nodiscard]] Error wrap(Error inner, std::string outer);

/// Passes a success through; wraps a failure under the formatted outer message.
template <typename T, typename... Args>
[[nodiscard]] Result<T> context(Result<T> result, fmt::format_string<Args...> format, Args&&... args) {
  if (result) return result;
  return std::unexpected(wrap(std::move(result.error()), fmt::format(format, std::forward<Args>(args)...)));
}

}  // namespace korrimand

template <>
struct fmt::formatter<korrimand::Error> : fmt::formatter<std::string> {
  auto format(const korrimand::Error& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string>::format(error.render(), ctx);
  }
};
