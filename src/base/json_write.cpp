#include "base/json_write.h"

#include <nlohmann/json.hpp>

namespace korrimand {

Result<std::string> write_json(const nlohmann::ordered_json& value, JsonLayout layout) {
  try {
    return value.dump(layout == JsonLayout::pretty ? 2 : -1, ' ', /*ensure_ascii=*/false,
                      nlohmann::ordered_json::error_handler_t::strict);
  } catch (const nlohmann::ordered_json::type_error&) {
    // The only type error dump raises: a string holding bytes that are not UTF-8.
    return fail("text is not valid UTF-8");
  }
}

}  // namespace korrimand
