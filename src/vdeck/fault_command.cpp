/*
 * Carries out a "fault" control command by setting the matching switch on the deck, the
 * bootloader, or the edge's delay and stall flags, all reached through FaultTargets. drop,
 * corrupt, unplug-after and slow share one path through counter_for. nak, block-size and
 * corrupt-read each have their own parser, and clear resets everything. Unknown words, and stall,
 * block-size or corrupt-read with the wrong word count, get the syntax itself as the error.
 */
#include "vdeck/fault_command.h"

#include <algorithm>

#include "vdeck/number_argument.h"

namespace korrimand::vdeck {
namespace {

// The counters that take one number; null when `which` is none of them.
std::uint32_t* counter_for(std::string_view which, const FaultTargets& targets) {
  // targets is const, but its members are references, so the pointers returned still write through
  // to the deck and the edge.
  Faults& faults = targets.deck.faults();
  if (which == "drop") return &faults.drop_every;
  if (which == "corrupt") return &faults.corrupt_frame;
  if (which == "unplug-after") return &faults.unplug_after;
  if (which == "slow") return &targets.slow_ms;
  return nullptr;
}

Status set_nak(std::span<const std::string_view> words, Faults& faults) {
  // Expects "fault nak PATH [STAGE]". A path longer than nak_path's storage is refused with the
  // same message.
  if (words.size() < 3 || words.size() > 4 || words[2].size() > faults.nak_path.size()) {
    return fail("fault nak needs a card path");
  }
  // With no stage word, the nak applies at OPEN.
  const std::string_view stage = words.size() == 4 ? words[3] : "open";
  // The user's word "delete" maps to NakStage::remove. An unknown stage returns before the path is
  // stored.
  if (stage == "open") faults.nak_stage = NakStage::open;
  else if (stage == "write") faults.nak_stage = NakStage::write;
  else if (stage == "close") faults.nak_stage = NakStage::close;
  else if (stage == "delete") faults.nak_stage = NakStage::remove;
  else return fail("the stage is open, write, close or delete");
  std::copy(words[2].begin(), words[2].end(), faults.nak_path.begin());
  faults.nak_path_length = static_cast<std::uint8_t>(words[2].size());
  // Only one nak is kept, so a new one replaces the previous path and stage.
  faults.nak_active = true;
  return {};
}

Status set_block_size(std::string_view size_text, BootloaderFaults& faults) {
  // "none" stores no size at all, which is different from a size of zero.
  if (size_text == "none") {
    faults.block_size = std::nullopt;
    return {};
  }
  auto size = parse_number<std::uint16_t>(size_text, "the block size");
  if (!size) return std::unexpected(size.error());
  faults.block_size = *size;
  return {};
}

}  // namespace

Status apply_fault_command(std::span<const std::string_view> words, const FaultTargets& targets) {
  const std::string_view which = words.size() > 1 ? words[1] : std::string_view{};
  if (std::uint32_t* counter = counter_for(which, targets)) {
    if (words.size() != 3) return fail("fault {} needs a number", which);
    auto value = parse_number<std::uint32_t>(words[2], "the count");
    if (!value) return std::unexpected(value.error());
    *counter = *value;
    // Any counter change also resets the deck's fault counters, so counting starts over with the
    // new value.
    targets.deck.reset_fault_counters();
    return {};
  }
  if (which == "ignore-hello") {
    // A bare "ignore-hello" or "on" turns it on. Any other third word, including "off" or a
    // misspelling, turns it off.
    targets.deck.faults().ignore_hello = words.size() < 3 || words[2] == "on";
    return {};
  }
  // stall needs exactly "on" or "off". Anything else falls through to the syntax error.
  if (which == "stall" && words.size() == 3 && (words[2] == "on" || words[2] == "off")) {
    targets.stalled = words[2] == "on";
    return {};
  }
  if (which == "nak") return set_nak(words, targets.deck.faults());
  if (which == "block-size" && words.size() == 3) return set_block_size(words[2], targets.bootloader.faults());
  if (which == "corrupt-read" && words.size() == 3) {
    // The address is read as hex, with or without "0x".
    auto address = parse_number<std::uint32_t>(words[2], "the address", 16);
    if (!address) return std::unexpected(address.error());
    targets.bootloader.faults().corrupt_read = *address;
    return {};
  }
  if (which == "clear") {
    targets.deck.faults() = Faults{};
    // clear restores the bootloader's block size to page_size, not to none.
    targets.bootloader.faults() = BootloaderFaults{Bootloader::page_size, std::nullopt};
    targets.slow_ms = 0;
    targets.stalled = false;
    return {};
  }
  return fail("{}", fault_syntax);
}

}  // namespace korrimand::vdeck
