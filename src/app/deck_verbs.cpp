// The verbs that write profiles into the profiles folder: `init` and `deck`.

#include "app/verbs.h"
#include "base/data_dir.h"
#include "profile/starters.h"

namespace korrimand {

Status init_verb(const Invocation& call) { return init_starter_profiles(profiles_dir(), call.force); }

}  // namespace korrimand
