// The glyphs Studio draws its own controls with are in its font atlas whatever fonts the system has:
// here it has none (fontconfig given no font folders, Windows' font folder empty), as under Wine or
// on a stripped Windows, where they showed as "?".

#include <gtest/gtest.h>
#include <imgui.h>

#include <fmt/format.h>

#include "base/utf8.h"
#include "base/utf8_path.h"
#include "studio/gui_driver.h"
#include "studio/studio_view.h"
#include "studio/ui_font.h"
#include "support/process.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"

namespace korrimand::studio {
namespace {

TEST(ControlGlyphs, AreInTheAtlasWithoutAnySystemFont) {
  const test::ScratchDir scratch;
  const auto config = scratch.path() / "fonts.conf";
  test::spit(config, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  std::filesystem::create_directories(scratch.path() / "Windows" / "Fonts");
  const test::ScopedVariable no_fontconfig_fonts("FONTCONFIG_FILE", utf8_of(config));
  const test::ScopedVariable no_windows_fonts("WINDIR", utf8_of(scratch.path() / "Windows"));
  test::GuiDriver driver([](const platform::GuiEvents&) { return platform::GuiFrameAnswer{}; }, {400, 300},
                         [] { setup_studio_style(1); });
  const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  for (std::size_t at = 0; at < control_glyphs.size();) {
    const auto character = decode_utf8(control_glyphs, at);
    ASSERT_TRUE(character.valid);
    EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(character.scalar)), nullptr)
        << fmt::format("U+{:04X}", static_cast<std::uint32_t>(character.scalar));
    at += character.length;
  }
}

}  // namespace
}  // namespace korrimand::studio
