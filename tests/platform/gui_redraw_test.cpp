// Frames whose draw lists match the last one drawn are skipped; anything that changes a pixel, or a
// screen that lost the picture, draws again.

#include "platform/gui_redraw.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

namespace korrimand::platform {
namespace {

class RedrawContext : public testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    auto& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400, 300);
    io.DeltaTime = 1.0F / 60.0F;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  void TearDown() override { ImGui::DestroyContext(context_); }

  // Builds one frame of `body` and asks whether it needs drawing.
  bool frame_needs_drawing(const std::function<void()>& body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(200, 100));  // no auto-fit, which lags the content by a frame
    ImGui::Begin("panel");
    body();
    ImGui::End();
    ImGui::Render();
    return needs_drawing(drawn_, *ImGui::GetDrawData());
  }

  ImGuiContext* context_ = nullptr;
  DrawnFrame drawn_;
};

TEST_F(RedrawContext, OnlyFramesThatLookDifferentOrWereLostAreDrawn) {
  const auto hello = [] { ImGui::TextUnformatted("hello"); };
  EXPECT_TRUE(frame_needs_drawing(hello)) << "nothing is on screen yet";
  EXPECT_TRUE(frame_needs_drawing(hello)) << "the window takes a frame to measure its content";
  EXPECT_FALSE(frame_needs_drawing(hello));
  EXPECT_TRUE(frame_needs_drawing([] { ImGui::TextUnformatted("hellp"); })) << "one glyph differs";
  EXPECT_TRUE(frame_needs_drawing(hello));
  EXPECT_FALSE(frame_needs_drawing(hello));

  drawn_.on_screen = false;
  EXPECT_TRUE(frame_needs_drawing(hello)) << "the window system lost the picture";

  const auto coloured = [](float red) { return [red] { ImGui::TextColored(ImVec4(red, 0, 0, 1), "hello"); }; };
  frame_needs_drawing(coloured(1));
  EXPECT_FALSE(frame_needs_drawing(coloured(1)));
  EXPECT_TRUE(frame_needs_drawing(coloured(0.5F))) << "same shapes, another colour";

  const auto picture = [](std::uintptr_t texture) {
    return [texture] { ImGui::Image(reinterpret_cast<ImTextureID>(texture), ImVec2(16, 16)); };
  };
  frame_needs_drawing(picture(7));
  EXPECT_FALSE(frame_needs_drawing(picture(7)));
  EXPECT_TRUE(frame_needs_drawing(picture(8))) << "same place, another texture";
}

}  // namespace
}  // namespace korrimand::platform
