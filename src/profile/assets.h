#pragma once
// The files under assets/ as the program carries them. Each function is generated at build time
// (cmake/assets.cmake) and returns the file's bytes, which live for the whole process.

#include <string_view>

namespace korrimand::assets {

/// assets/library.json: the built-in tile library.
[[nodiscard]] std::string_view library_json();
/// assets/starters/*.json, with the product web site filled in.
[[nodiscard]] std::string_view starter_default_json();
[[nodiscard]] std::string_view starter_chrome_json();
[[nodiscard]] std::string_view starter_code_json();
[[nodiscard]] std::string_view starter_outlook_json();
/// assets/vever_bg.png: the sample backdrop.
[[nodiscard]] std::string_view vever_bg_png();

}  // namespace korrimand::assets
