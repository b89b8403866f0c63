// Stands in for typing.cpp until it lands, so that the runners link; it types nothing.

#include "actions/typing.h"

namespace korrimand::actions {

Status type_chord(std::string_view) { return fail("typing is not built here yet"); }
Status type_text(std::string_view) { return fail("typing is not built here yet"); }
Status press_media_key(std::string_view) { return fail("typing is not built here yet"); }

}  // namespace korrimand::actions
