#pragma once
// The names of the temporary files `replace_file` writes beside the file it replaces, and who wrote
// one: a writer killed before its rename leaves its file behind, and the next write of the same file
// takes away those whose writer is gone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korrimand::platform {

/// ".{target}.tmp-{writer}-{counter}": hidden, and never taken for one of the program's files.
[[nodiscard]] std::string temporary_name(std::string_view target, std::uint64_t writer, unsigned counter);

/// The process id of the writer of `name` when it is a temporary file of `target`.
[[nodiscard]] std::optional<std::uint64_t> temporary_writer(std::string_view name, std::string_view target);

/// Takes away the temporary files of `path` whose writer is neither `self` nor still running (killed
/// before its rename); `writer_gone` is the platform's answer to "has this process ended".
void remove_orphaned_temporaries(const std::filesystem::path& path, std::uint64_t self,
                                 bool (*writer_gone)(std::uint64_t writer));

}  // namespace korrimand::platform
