/*
 * Draws ImGui's frame with OpenGL, reads the back buffer back for a capture, and turns RGBA pixels
 * into textures whose ids ImGui carries as void pointers. draw_gui_frame clears and renders, then
 * captures from the back buffer, so a capture must be taken after drawing and before the backend
 * presents the frame.
 */
#include "platform/gui_opengl.h"

#include <GL/gl.h>

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <vector>

#include "platform/gui_capture.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F  // OpenGL 1.2; Windows' own header stops at 1.1
#endif

namespace korrimand::platform {
namespace {

Status capture_back_buffer(const std::filesystem::path& path, int width, int height) {
  // Exactly width x height x 4 bytes, the size save_frame_png insists on.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glReadBuffer(GL_BACK);
  // Alignment 1 keeps the rows tightly packed, matching the buffer's size.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Row 0 of the read is the bottom of the window, which is why save_frame_png flips the rows.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return save_frame_png(path, width, height, pixels);
}

}  // namespace

Status draw_gui_frame(ImDrawData& data, int width, int height, const std::filesystem::path& capture) {
  glViewport(0, 0, width, height);
  // An opaque black clear, so pixels ImGui leaves untouched are defined in both the screen and a
  // capture.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(&data);
  if (capture.empty()) return {};
  return capture_back_buffer(capture, width, height);
}

void* upload_gui_texture(int width, int height, std::span<const std::uint8_t> rgba, GuiSampling sampling) {
  const GLint filter = sampling == GuiSampling::pixels ? GL_NEAREST : GL_LINEAR;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Alignment 1 and row length 0 tell GL the source rows are exactly width pixels long and packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The GL texture name travels through uintptr_t to fit ImGui's pointer-typed texture id;
  // release_gui_texture reverses the same conversion.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(texture));
}

void release_gui_texture(void* texture) {
  const auto name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture));
  glDeleteTextures(1, &name);
}

}  // namespace korrimand::platform
