/*
 * Holds notices for the strip and shows them one at a time as a card. notify filters each notice
 * by the notifications setting and the link, then fits it with shown_notice. It keeps at most
 * max_waiting_notices, dropping the oldest. notices_step either takes the card down once
 * notice_until has passed or draws the next notice over the backdrop and uploads it. card_up
 * reports whether notice_until is set, and take_down clears it only after the accent palette has
 * been sent.
 */
#include "daemon/notices.h"

#include "base/text.h"
#include "context/foreground.h"
#include "daemon/redraw.h"
#include "daemon/status_frame.h"
#include "daemon/strip_accent.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "link/frame_format.h"
#include "link/sync.h"
#include "render/font.h"
#include "render/live_colours.h"
#include "render/notice_card.h"
#include "render/raw.h"
#include "render/screen.h"

namespace korrimand::daemon {
namespace {

constexpr int source_limit = 31;
constexpr int text_limit = 62;
constexpr link::Rect card_place{notice_card_x, notice_card_y, notice_card_width, notice_card_height};

// Folded to the deck's characters first, then trimmed, then fitted to the limit.
std::string fitted(std::string_view text, int limit) { return fit_label(trim(fold_for_deck(text)), limit); }

bool show_next(DaemonState& state) {
  // The notice is copied before the pop so it can be put back if the upload fails.
  const auto notice = state.notices.front();
  state.notices.pop_front();
  const auto under =
      screen_background(state.backdrop, notice_card_x, notice_card_y, notice_card_width, notice_card_height);
  const auto card = draw_notice_card(under, state.accent.value_or(live_colour::slate), notice.source, notice.text);
  const auto raw = to_raw(card, state.compiled.lift);
  if (!link::upload_region(*state.link, card_place, raw, state.notice_card_cache, state.drawing_budget)) {
    // Putting it back at the front keeps the order, and notice_until stays unset, so no card
    // counts as up.
    state.notices.push_front(notice);  // tried again at the next tick
    return false;
  }
  log_line(fmt::format("notification: {} - {}", notice.source, notice.text));
  // The card's duration comes from the notifications setting as last loaded.
  state.notice_until = Clock::now() + std::chrono::seconds(notifications().seconds);
  return true;
}

void take_down(DaemonState& state) {
  // The palette goes first; if it fails, notice_until stays set and the card stays up.
  if (!send_accent_palette(state)) return;  // the card stays until the next tick
  state.notice_card_cache.reset();
  state.notice_until.reset();
  forget_after(state, DeckDrew::card_down);
  (void)send_fresh_status(state);  // a link that failed here fails the next tick's frame as well
}

}  // namespace

handoff::Notice shown_notice(std::string_view source, std::string_view text) {
  auto shown_source = fitted(source, source_limit);
  // A source that trims to nothing, such as "   ", becomes "Notice".
  if (shown_source.empty()) shown_source = "Notice";
  return {std::move(shown_source), fitted(text, text_limit)};
}

void notify(DaemonState& state, bool connected, std::string_view source, std::string_view text) {
  // The settings are reloaded on every call, so a changed setting applies from the next notice.
  reload_notifications(data_dir());
  if (!notifications().on) {
    log_line(connected ? "notification ignored (turned off in Studio)" : "notification ignored (no deck)");
    return;
  }
  if (!connected) {
    log_line("notification ignored (no deck)");
    return;
  }
  // With 4 notices waiting, a fifth pops the oldest and is appended, so the size stays at 4.
  if (state.notices.size() >= max_waiting_notices) {
    state.notices.pop_front();
    log_line("notification queue is full; dropped the oldest");
  }
  state.notices.push_back(shown_notice(source, text));
}

void notices_step(DaemonState& state) {
  if (card_up(state)) {
    // While a card is up, no new card is shown in the same tick, even when this one comes down.
    if (Clock::now() >= *state.notice_until) take_down(state);
    return;
  }
  // At most one card is put up per tick.
  if (!state.notices.empty()) (void)show_next(state);
}

}  // namespace korrimand::daemon
