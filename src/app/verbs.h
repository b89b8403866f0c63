#pragma once
// The verbs of the command line. Each takes the argument list (the verb first) and returns success
// or an error; the entry turns that into the exit code.

#include <optional>
#include <span>
#include <string>

#include "base/error.h"

namespace korrimand {

struct Invocation {
  std::span<const std::string> args;  ///< the verb first; empty when there is none
  bool force = false;                 ///< "--all" or "--force" anywhere
};

using VerbFunction = Status (*)(const Invocation&);

/// The verb for this name or one of its aliases, or nothing for an unknown verb. An empty name is
/// the missing verb, which opens Studio.
[[nodiscard]] std::optional<VerbFunction> find_verb(std::string_view name);

/// True when an argument after the verb is "--help" or "-h": the verb then only shows its usage.
[[nodiscard]] bool asks_for_help(std::span<const std::string> args);

/// Shows the usage of the verb the call names, instead of running it.
Status verb_usage(const Invocation& call);

/// The line logged for an unknown verb.
[[nodiscard]] std::string unknown_command_line(std::string_view verb);

Status version_verb(const Invocation& call);
Status run_verb(const Invocation& call);
Status studio_verb(const Invocation& call);
Status brightness_verb(const Invocation& call);
Status usage_verb(const Invocation& call);
Status notify_verb(const Invocation& call);
Status info_verb(const Invocation& call);
Status flash_verb(const Invocation& call);
Status sync_verb(const Invocation& call);
Status export_verb(const Invocation& call);
Status init_verb(const Invocation& call);
Status deck_verb(const Invocation& call);
Status package_verb(const Invocation& call);
Status calibrate_verb(const Invocation& call);
Status factory_verb(const Invocation& call);
Status selftest_verb(const Invocation& call);

/// The sync that runs over the serial port when no daemon takes the request.
[[nodiscard]] Status direct_sync(bool everything);

}  // namespace korrimand
