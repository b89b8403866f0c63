/*
 * Builds and parses the hidden names of temporary files written beside a replaced file, and
 * removes leftovers whose writing process has ended. temporary_name and temporary_writer share the
 * form ".target.tmp-writer-counter". remove_orphaned_temporaries scans the target's folder and
 * uses temporary_writer to pick out that target's temporaries, skipping the caller's own and those
 * whose writer still runs.
 */
#include "platform/temporary_names.h"

#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "base/utf8_path.h"

namespace korrimand::platform {

std::string temporary_name(std::string_view target, std::uint64_t writer, unsigned counter) {
  return fmt::format(".{}.tmp-{}-{}", target, writer, counter);
}

std::optional<std::uint64_t> temporary_writer(std::string_view name, std::string_view target) {
  const auto prefix = fmt::format(".{}.tmp-", target);
  if (!name.starts_with(prefix)) return std::nullopt;
  const auto rest = name.substr(prefix.size());
  std::uint64_t writer = 0;
  const auto [end, failed] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
  // The writer must be digits followed by '-'. For example, ".a.txt.tmp-42-3" gives 42, while
  // ".a.txt.tmp-42" and ".a.txt.tmp-x" give nothing.
  if (failed != std::errc{} || end == rest.data() || end == rest.data() + rest.size() || *end != '-') return std::nullopt;
  return writer;
}

void remove_orphaned_temporaries(const std::filesystem::path& path, std::uint64_t self,
                                 bool (*writer_gone)(std::uint64_t writer)) {
  const auto target = utf8_of(path.filename());
  // A bare file name has an empty parent, so the current folder is searched.
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::error_code error;
  // An unreadable folder yields no entries, and failed removals are ignored.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto writer = temporary_writer(utf8_of(entry.path().filename()), target);
    if (!writer || *writer == self || !writer_gone(*writer)) continue;
    std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace korrimand::platform
