#include "platform/temporary_names.h"

#include <charconv>

#include <fmt/format.h>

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
  if (failed != std::errc{} || end == rest.data() || end == rest.data() + rest.size() || *end != '-') return std::nullopt;
  return writer;
}

}  // namespace korrimand::platform
