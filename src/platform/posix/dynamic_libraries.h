#pragma once
// Libraries opened when first needed instead of linked: xcb and xkbcommon serve only chord
// translation and the window in front, and linking them costs every start of every verb.

#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/error.h"

namespace korrimand::platform {

/// Opens every library in the list; they stay open for the life of the process.
[[nodiscard]] Result<std::vector<void*>> open_libraries(std::initializer_list<const char*> files);

/// The address of a symbol in the first of the libraries that has it.
[[nodiscard]] Result<void*> find_symbol(const std::vector<void*>& libraries, const char* name);

/// Sets `function` to the library function called `name`, which has its type.
template <typename Function>
[[nodiscard]] Status resolve_function(const std::vector<void*>& libraries, const char* name, Function& function) {
  auto symbol = find_symbol(libraries, name);
  if (!symbol) return std::unexpected(symbol.error());
  static_assert(sizeof function == sizeof *symbol);
  std::memcpy(&function, &*symbol, sizeof function);  // a data pointer to a function pointer, as POSIX allows
  return {};
}

// Declares a record member per function, by its own name and type: F(xcb_connect) and so on.
#define KORRIMAND_DECLARE_FUNCTION(name) decltype(&::name) name = nullptr;
// Resolves the member `name` of a local `record` from a local `libraries`, or returns the error from
// the enclosing function.
#define KORRIMAND_RESOLVE_FUNCTION(name)                                              \
  if (Status resolved = resolve_function(libraries, #name, record.name); !resolved) { \
    return std::unexpected(resolved.error());                                         \
  }

}  // namespace korrimand::platform
