/*
 * Decides whether an ImGui frame must be drawn by comparing a 64-bit fingerprint of its draw data
 * with the fingerprint of the frame last drawn. The fingerprint covers the display geometry, every
 * vertex and index buffer, and each draw command's fields. needs_drawing updates the stored state
 * on each call, so a caller that gets true must draw that frame.
 */
#include "platform/gui_redraw.h"

#include <imgui.h>

#include <cstring>
#include <span>

namespace korrimand::platform {
namespace {

// A 64-bit multiply-xor hash over whole words: draw lists run to hundreds of kilobytes, hashed at
// every wake-up, so bytes one at a time would cost more than the frame.
struct DrawHash {
  // Fixed starting value, so equal draw data always gives an equal fingerprint within a run.
  std::uint64_t value = 0x9E3779B97F4A7C15ULL;

  void add_word(std::uint64_t word) {
    value ^= word;
    value *= 0xFF51AFD7ED558CCDULL;
    value ^= value >> 32;
  }
  // Bytes are taken eight at a time. The leftover 0 to 7 bytes are zero-padded and mixed with the
  // size, so buffers of different lengths differ even when their extra bytes are zero.
  void add_bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + at, 8);
      add_word(word);
    }
    std::uint64_t tail = 0;
    if (at < size) std::memcpy(&tail, bytes + at, size - at);
    add_word(tail ^ size);
  }
  template <typename T>
  void add(const T& value_to_add) {
    add_bytes(&value_to_add, sizeof value_to_add);
  }
};

std::uint64_t draw_fingerprint(const ImDrawData& data) {
  DrawHash hash;
  hash.add(data.DisplayPos);
  hash.add(data.DisplaySize);
  hash.add(data.FramebufferScale);
  // Lists are hashed in order, so the same lists in another order give another fingerprint.
  for (int list_index = 0; list_index < data.CmdListsCount; ++list_index) {
    const ImDrawList& list = *data.CmdLists[list_index];
    hash.add_bytes(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    hash.add_bytes(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& command : std::span(list.CmdBuffer.Data, static_cast<std::size_t>(list.CmdBuffer.Size))) {
      // Command fields are added one by one rather than hashing the whole struct; the texture id
      // is included, so a swapped texture counts as a change.
      hash.add(command.ClipRect);
      hash.add(command.TextureId);
      hash.add(command.VtxOffset);
      hash.add(command.IdxOffset);
      hash.add(command.ElemCount);
      hash.add(command.UserCallback);
    }
  }
  return hash.value;
}

}  // namespace

bool needs_drawing(DrawnFrame& last, const ImDrawData& data) {
  const auto fingerprint = draw_fingerprint(data);
  // A frame not on screen is always drawn, even when its fingerprint matches.
  const bool changed = !last.on_screen || fingerprint != last.fingerprint;
  // The frame is recorded as drawn and on screen before the caller draws it.
  last = DrawnFrame{fingerprint, true};
  return changed;
}

}  // namespace korrimand::platform
