#pragma once
// The inspector's two views, each in a file of its own; inspector_view.cpp picks one.

#include "studio/studio_app.h"

namespace korrimand::studio {

/// The selected tile: its face, tap, hold and alternates, edited on a copy that becomes one undo
/// step per frame that changed it.
void draw_tile_inspector(StudioApp& app);

}  // namespace korrimand::studio
