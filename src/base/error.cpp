/*
 * Renders an error chain as one line, and nests an error under a new outer message.
 */
#include "base/error.h"

namespace korrimand {

std::string Error::render() const {
  std::string text = message;
  for (const Error* inner = cause.get(); inner != nullptr; inner = inner->cause.get()) {
    text += ": ";
    text += inner->message;
  }
  return text;
}

Error wrap(Error inner, std::string outer) {
  return Error{std::move(outer), std::make_shared<const Error>(std::move(inner))};
}

}  // namespace korrimand
