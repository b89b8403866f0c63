/*
 * Gives the site address as the KORRIMAND_SITE_ADDRESS macro spells it.
 */
#include "update/update_check.h"

namespace korrimand::update {

std::string_view product_site() { return KORRIMAND_SITE_ADDRESS; }

}  // namespace korrimand::update
