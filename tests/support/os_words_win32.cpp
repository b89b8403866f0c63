#include "support/os_words.h"

#include "platform/win32/win32_error.h"

namespace korrimand::test {

std::string missing_file_words() { return platform::windows_error(ERROR_FILE_NOT_FOUND).render(); }

// Windows has no "is a directory": opening or replacing a folder as a file is refused as access.
std::string folder_in_the_way_words() { return platform::windows_error(ERROR_ACCESS_DENIED).render(); }

}  // namespace korrimand::test
