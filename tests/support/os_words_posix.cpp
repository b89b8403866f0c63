/*
 * Takes both texts from the system's own messages for ENOENT and EISDIR.
 */
#include "support/os_words.h"

#include <cerrno>
#include <system_error>

namespace korrimand::test {

std::string missing_file_words() { return std::system_category().message(ENOENT); }

std::string folder_in_the_way_words() { return std::system_category().message(EISDIR); }

}  // namespace korrimand::test
