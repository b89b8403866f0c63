/*
 * Handles the PC's file transfers to the card: OPEN starts a write to a card path, each WRITE
 * appends a chunk and extends a running CRC and byte count, CLOSE checks the PC's CRC and then
 * commits or aborts, and DELETE removes a file. The three transfer handlers share one transfer_
 * record, which is cleared by every CLOSE and by a second OPEN, so the order must be OPEN, then
 * WRITEs, then CLOSE. Each handler answers once, true or false. load_config parses CONFIG.BIN in
 * the spare of two buffers and switches to it only once it parses, so a failed load keeps the
 * current config.
 */
#include "vdeck/deck.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/little_endian.h"
#include "link/crc.h"

namespace korrimand::vdeck {
namespace {

// Reinterprets the bytes as text without copying or checking them, so the view lives only as long
// as the payload.
std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

void Deck::on_open(std::span<const std::uint8_t> payload) {
  // An OPEN that arrives during a transfer throws away the partial write on the card before the
  // new path is checked.
  if (transfer_.open) {
    card_.abort();
    logf(fmt::format("{} abandoned: a new OPEN came before its CLOSE", transfer_.path_text()));
    transfer_ = {};
  }
  const std::string_view path = text_of(payload);
  if (!valid_card_path(path)) {
    logf(fmt::format("OPEN refused: \"{}\" is not a card path", path));
    answer(false);
    return;
  }
  // The fault check comes first, so a faulted path is refused before the card starts a write.
  if (fault_naks(path, NakStage::open) || !card_.begin_write(path)) {
    logf(fmt::format("OPEN {} refused", path));
    answer(false);
    return;
  }
  transfer_.open = true;
  std::copy(path.begin(), path.end(), transfer_.path.begin());
  transfer_.path_length = static_cast<std::uint8_t>(path.size());
  answer(true);
}

void Deck::on_write(std::span<const std::uint8_t> payload) {
  // An empty WRITE is refused the same way as one with no open file.
  if (!transfer_.open || payload.empty()) {
    logf("WRITE without an open file refused");
    answer(false);
    return;
  }
  if (fault_naks(transfer_.path_text(), NakStage::write) || !card_.append(payload)) {
    logf(fmt::format("WRITE to {} refused", transfer_.path_text()));
    answer(false);
    return;
  }
  // The CRC is chained from its previous value, so the total covers every accepted chunk in
  // arrival order.
  transfer_.crc = link::crc32(payload, transfer_.crc);
  transfer_.size += static_cast<std::uint32_t>(payload.size());
  answer(true);
}

void Deck::on_close(std::span<const std::uint8_t> payload) {
  if (!transfer_.open) {
    logf("CLOSE without an open file refused");
    answer(false);
    return;
  }
  // The record is copied and cleared before any check, so every CLOSE ends the transfer, whether
  // it passes or fails; to retry, the PC must OPEN again.
  const Transfer done = transfer_;
  transfer_ = {};
  // Only the first four payload bytes are read, and any extra bytes are ignored. A shorter payload
  // fails the CRC check below.
  const std::uint32_t expected = payload.size() >= 4 ? u32_at(payload, 0) : 0;
  // A file that does not check out is thrown away whole; the card keeps its old version.
  if (payload.size() < 4 || expected != done.crc) {
    card_.abort();
    logf(fmt::format("closing {}: CRC mismatch (the PC says 0x{:08X}, the card got 0x{:08X})", done.path_text(), expected,
                     done.crc));
    answer(false);
    return;
  }
  if (fault_naks(done.path_text(), NakStage::close)) {
    card_.abort();
    logf(fmt::format("CLOSE {} refused (fault switch)", done.path_text()));
    answer(false);
    return;
  }
  // The file is made permanent only here, after the CRC check and the fault switch have both
  // passed.
  if (!card_.commit()) {
    logf(fmt::format("closing {}: the card could not store it", done.path_text()));
    answer(false);
    return;
  }
  logf(fmt::format("wrote {} ({} bytes)", done.path_text(), done.size));
  answer(true);
}

void Deck::on_delete(std::span<const std::uint8_t> payload) {
  const std::string_view path = text_of(payload);
  // The checks run left to right, so the card removes nothing unless the path is valid and no nak
  // is set for it.
  if (!valid_card_path(path) || fault_naks(path, NakStage::remove) || !card_.remove(path)) {
    logf(fmt::format("DELETE {} refused", path));
    answer(false);
    return;
  }
  logf(fmt::format("deleted {}", path));
  answer(true);
}

Status Deck::load_config() {
  const auto size = card_.size(card::config_card_path);
  if (!size) return fail("no /DECK/CONFIG.BIN on the card");
  if (*size > config_capacity) return fail("{} bytes, more than the {} this deck holds", *size, config_capacity);
  // active_buffer_ is 0 or 1, so 1 - active_buffer_ picks the buffer not in use.
  auto& spare = config_buffers_[1 - active_buffer_];
  std::size_t have = 0;
  // The card may return fewer bytes than asked, so reads repeat from the next offset. An error or
  // a zero-byte read stops the loop, which keeps it from spinning forever.
  while (have < *size) {
    const auto got = card_.read(card::config_card_path, static_cast<std::uint32_t>(have),
                                std::span<std::uint8_t>(spare.data() + have, *size - have));
    if (!got || *got == 0) return fail("the card stopped after {} of {} bytes", have, *size);
    have += *got;
  }
  auto view = read_config(std::span<const std::uint8_t>(spare.data(), have));
  if (!view) return fail(view.error());
  // read_config parsed the spare buffer, so that buffer becomes the active one here. The old one
  // becomes the spare for the next load.
  active_buffer_ = 1 - active_buffer_;
  config_ = *view;
  macro_ = {};
  logf(fmt::format("loaded CONFIG.BIN: {} profile(s), {} page(s), grid {}x{}", config_->profile_count,
                   config_->total_pages, config_->cols, config_->rows));
  return {};
}

}  // namespace korrimand::vdeck
