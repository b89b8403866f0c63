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
/// assets/windows/tray-connected.ico: the program's icon (16 and 32 pixels), as Explorer shows it.
[[nodiscard]] std::string_view program_icon_ico();

/// The deck firmware named by KORRIMAND_FIRMWARE_HEX (Intel HEX text) and its version text, from the
/// image library that the executable links (cmake/firmware.cmake); both empty when it carries none.
[[nodiscard]] std::string_view firmware_hex();
[[nodiscard]] std::string_view firmware_version();

}  // namespace korrimand::assets
