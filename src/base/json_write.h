#pragma once
// Writing JSON text from an nlohmann ordered_json, whose members keep the order they were added in
// (the fixed key order of every file the program writes).

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"

namespace korrimand {

enum class JsonLayout : unsigned char {
  compact,  ///< one line, no spaces: {"a":1,"b":[]}
  pretty,   ///< two spaces per level, one member per line, "key": value; empty [] and {} stay on one line
};

/// The text of `value`. Text other than valid UTF-8 fails ("text is not valid UTF-8"); non-ASCII
/// is kept as it is, not escaped. Numbers with a fraction are written so that reading them back
/// gives the same double (2.0 stays "2.0").
[[nodiscard]] Result<std::string> write_json(const nlohmann::ordered_json& value, JsonLayout layout);

}  // namespace korrimand
