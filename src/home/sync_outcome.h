#pragma once
// deck-sync-outcome.txt in the data folder: how the running daemon's last sync went, so that Studio,
// which handed it the sync, can say so. One line of three tab-separated fields:
//
//   a number one more than the file's last, so a reader sees a new outcome arrive
//   "ok", "warning" (no deck connected) or "error"
//   the message, as the daemon's log has it
//
// The daemon writes it whole after every sync request it handled; nobody deletes it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace korrimand {

inline constexpr std::string_view sync_outcome_file = "deck-sync-outcome.txt";

enum class SyncOutcomeKind { ok, warning, error };

struct SyncOutcome {
  std::uint64_t number = 0;
  SyncOutcomeKind kind = SyncOutcomeKind::ok;
  std::string text{};

  bool operator==(const SyncOutcome&) const = default;
};

/// The last outcome written; nothing when there is no readable file or its line does not parse.
[[nodiscard]] std::optional<SyncOutcome> read_sync_outcome(const std::filesystem::path& data_folder);

/// Writes the outcome under the number after the last one, whole; line breaks in the text become spaces.
[[nodiscard]] Status write_sync_outcome(const std::filesystem::path& data_folder, SyncOutcomeKind kind,
                                        std::string_view text);

}  // namespace korrimand
