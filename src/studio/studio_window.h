#pragma once
// `korrimand studio`: a daemon started when none runs, the state read once, and the window.

#include "base/error.h"
#include "studio/face_cache.h"
#include "studio/studio_view.h"

namespace korrimand::studio {

/// The view with its textures from `textures` and the faces' render options as this process has them.
[[nodiscard]] StudioView make_studio_view(TextureMaker textures);

/// The window's textures: the faces and the strip sampled nearest, the library's smaller previews smooth.
[[nodiscard]] TextureMaker window_textures();

/// Runs Studio until its window closes. Fails when the window cannot be opened.
[[nodiscard]] Status run_studio();

}  // namespace korrimand::studio
