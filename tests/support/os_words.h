#pragma once
// The operating system's own words for the failures the tests provoke, which errors carry as
// their last cause: Linux says "No such file or directory", Windows "The system cannot find the
// file specified" (Wine: "File not found").

#include <string>

namespace korrimand::test {

/// What the OS says when a file to be read is not there.
[[nodiscard]] std::string missing_file_words();

/// What the OS says when a folder stands where a file is to be read or written.
[[nodiscard]] std::string folder_in_the_way_words();

}  // namespace korrimand::test
