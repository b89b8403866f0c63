#pragma once
// The names a "media" action gives its key.

#include <string_view>

#include "base/error.h"
#include "platform/key_input.h"

namespace korrimand::actions {

/// The media key a name stands for, compared with ASCII letters lower-cased; an unknown name fails
/// with "unknown media key {name}".
[[nodiscard]] Result<platform::MediaKey> media_key_named(std::string_view name);

}  // namespace korrimand::actions
