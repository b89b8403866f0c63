#pragma once
// Textures for Studio's frame in tests that draw no pixels: every texture is the same stand-in.

#include <cstdint>
#include <span>

#include "studio/face_cache.h"

namespace korrimand::test {

inline studio::TextureMaker stand_in_textures() {
  return studio::TextureMaker{[](int, int, std::span<const std::uint8_t>) -> void* { return reinterpret_cast<void*>(1); },
                              [](void*) {}};
}

}  // namespace korrimand::test
