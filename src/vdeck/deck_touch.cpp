/*
 * Turns touches into actions. touch_down records a press, tick fires the hold code once the hold
 * threshold passes, and touch_up fires the tap code unless a hold already fired. fire adds confirm
 * arming: a confirm code runs only on a second matching press within the window. run dispatches by
 * action kind: it types chords, reports PC actions as PRESS frames, changes pages, starts macros
 * and starts key repeats. run_macro plays macro steps on their scheduled times, tick drives both
 * macros and repeats, and go_to changes the page shown.
 */
#include "vdeck/deck.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/little_endian.h"

namespace korrimand::vdeck {

using card::ActionCode;
using card::ActionKind;
using link::FrameType;

namespace {

// The raw reading of a pixel on a panel that `origin` and `multiplier` calibrate exactly.
int raw_reading(int pixel, std::int16_t origin, std::uint16_t multiplier) {
  // A divisor of at least 1 avoids a division by zero, and adding half the divisor rounds to the
  // nearest. For example, pixel 160 with origin 89 and multiplier 1614 reads 89 + 656167 / 1614 =
  // 495.
  const int divisor = std::max<int>(multiplier, 1);
  return origin + (pixel * 4096 + divisor / 2) / divisor;
}

}  // namespace

std::optional<std::uint8_t> Deck::profile() const {
  if (!config_) return std::nullopt;
  return profile_;
}

std::optional<int> Deck::armed_slot() const {
  if (!armed_) return std::nullopt;
  return armed_slot_;
}

// Once the log has wrapped, only the newest press_log_capacity presses remain.
std::size_t Deck::press_count() const { return std::min(press_total_, press_log_capacity); }

const ReportedPress& Deck::press(std::size_t index) const {
  // After wrapping, the oldest entry sits at press_total_ % capacity. With 35 presses and capacity
  // 32, index 0 is entry 3.
  const std::size_t first = press_total_ < press_log_capacity ? 0 : press_total_ % press_log_capacity;
  return presses_[(first + index) % press_log_capacity];
}

void Deck::forget_touches() {
  // A running macro is stopped as well, and an armed tile lets go.
  touch_ = {};
  macro_ = {};
  disarm();
}

void Deck::touch_down(int slot, std::uint64_t now_ms) {
  now_ms_ = now_ms;
  // While calibrating, a slot touch becomes a tap at the slot's centre and is reported raw; no
  // action fires.
  if (calibrating_) {
    if (config_ && slot >= 0 && slot < static_cast<int>(config_->slots_per_page())) {
      const Rect area = slot_rect(config_->cols, config_->rows, slot);
      tap_at(area.x + area.w / 2, area.y + area.h / 2, now_ms);
    }
    return;
  }
  if (!config_ || slot < 0 || slot >= static_cast<int>(config_->slots_per_page())) {
    logf(fmt::format("touch on slot {} ignored: no such tile", slot));
    return;
  }
  // A macro owns the deck until it ends; a touch during it is dropped, not queued.
  if (macro_.active) {
    logf("touch ignored: a macro is running");  // the deck takes no touch while a macro plays
    return;
  }
  // A new touch while one is still down first ends the old one, which may fire its tap.
  if (touch_.down) touch_up(now_ms);
  touch_ = {};
  touch_.down = true;
  touch_.slot = slot;
  touch_.down_at = now_ms;
}

void Deck::touch_up(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  if (!touch_.down) return;
  tick(now_ms);  // a hold that came due before the release fires first
  const TouchState ended = touch_;
  touch_ = {};
  // A key held down by a period-0 repeat is released on lift.
  if (ended.key_held) type(TypedKey::What::key_up, ended.repeat_chord, now_ms);
  // Once a hold has fired, the release fires no tap.
  if (ended.hold_fired || !config_) return;
  fire(ended.slot, false, config_->tap(profile_, page_, static_cast<std::size_t>(ended.slot)), now_ms);
}

void Deck::tap_at(int x, int y, std::uint64_t now_ms) {
  // The panel's raw axes are crossed with the screen's: the first value follows y, the second x.
  const int raw_y = raw_reading(y, touch_model_.y_origin, touch_model_.y_multiplier);
  const int raw_x = raw_reading(x, touch_model_.x_origin, touch_model_.x_multiplier);
  if (calibrating_) {
    std::array<std::uint8_t, 4> payload{};
    put_u16(payload, 0, static_cast<std::uint16_t>(raw_y));
    put_u16(payload, 2, static_cast<std::uint16_t>(raw_x));
    send(FrameType::raw_touch, payload);
    return;
  }
  // Outside calibration a tap does nothing without a configuration.
  if (!config_) return;
  // Until the PC stores a calibration the deck uses the compiled fallback for its panel size.
  const Calibration cal = calibration_.value_or(fallback_calibration_for(identity_.width, identity_.height));
  // 64 bits: a stored calibration may scale a touch far past the panel, beyond what an int holds.
  const std::int64_t px = std::int64_t{raw_x - cal.x_origin} * cal.x_multiplier / 4096;
  const std::int64_t py = std::int64_t{raw_y - cal.y_origin} * cal.y_multiplier / 4096;
  // The first slot whose rectangle holds the point gets a press and release together; a point
  // outside every slot is ignored.
  for (int slot = 0; slot < static_cast<int>(config_->slots_per_page()); ++slot) {
    const Rect area = slot_rect(config_->cols, config_->rows, slot);
    if (px >= area.x && px < area.x + area.w && py >= area.y && py < area.y + area.h) {
      touch_down(slot, now_ms);
      // Released at the same time, so the hold threshold is never reached and only the tap code
      // runs.
      touch_up(now_ms);
      return;
    }
  }
}

void Deck::tick(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  run_macro(now_ms);
  // The confirm window runs out only when a tick arrives, at or after armed_until_.
  if (armed_ && now_ms >= armed_until_) disarm();
  if (!config_ || !touch_.down) return;
  // The hold fires once and is stamped at the exact threshold time, not the tick's time. A hold
  // code of none leaves hold_fired false, so the tap still fires on release.
  if (!touch_.hold_fired && now_ms >= touch_.down_at + hold_threshold_ms) {
    const ActionCode hold = config_->hold(profile_, page_, static_cast<std::size_t>(touch_.slot));
    if (hold.action_kind() != ActionKind::none) {
      touch_.hold_fired = true;
      fire(touch_.slot, true, hold, touch_.down_at + hold_threshold_ms);
    }
  }
  // A late tick catches up on every overdue repeat at its scheduled time. With a 100 ms period and
  // a tick 350 ms in, chords go out at 0, 100, 200 and 300 ms.
  while (touch_.repeating && now_ms >= touch_.next_repeat) {
    type(TypedKey::What::chord, touch_.repeat_chord, touch_.next_repeat);
    touch_.next_repeat += touch_.period_ms;
  }
}

void Deck::fire(int slot, bool hold, ActionCode code, std::uint64_t now_ms) {
  // The first press arms this slot and press kind for confirm_window_ms. Only a second press on
  // the same slot and kind while still armed runs the code; any other confirm press re-arms on the
  // new slot.
  if (code.confirm()) {
    if (armed_ && armed_slot_ == slot && armed_hold_ == hold) {
      disarm();
      run(slot, hold, code, now_ms);
      return;
    }
    disarm();
    armed_ = true;
    armed_slot_ = slot;
    armed_hold_ = hold;
    armed_until_ = now_ms + confirm_window_ms;
    draw_gutter(slot);
    return;
  }
  disarm();  // any other press lets an armed tile go
  run(slot, hold, code, now_ms);
}

void Deck::run(int slot, bool hold, ActionCode code, std::uint64_t now_ms) {
  switch (code.action_kind()) {
    case ActionKind::none:
    // A delay outside a macro does nothing.
    case ActionKind::delay: return;
    case ActionKind::chord: type(TypedKey::What::chord, code, now_ms); return;
    case ActionKind::media:
    case ActionKind::pc_action:
    // The PC decides what these do; the deck only reports arg as the action id.
    case ActionKind::pin_toggle: report_press(slot, hold, code.arg); return;
    // goto_page stays in the current profile, while goto_profile always opens page 0; go_to
    // refuses targets that are out of range.
    case ActionKind::goto_page: go_to(profile_, code.arg); return;
    case ActionKind::goto_profile: go_to(code.arg, 0); return;
    case ActionKind::macro:
      // Steps from macro_first up to macro_first + arg, end excluded. resume_at starts at now, so
      // steps before the first delay run at once.
      macro_ = MacroRun{true, code.macro_first(), static_cast<std::uint16_t>(code.macro_first() + code.arg), slot, hold, now_ms};
      run_macro(now_ms);
      return;
    case ActionKind::repeat: start_repeat(slot, now_ms, code.arg); return;
  }
}

void Deck::run_macro(std::uint64_t now_ms) {
  // The loop stops if the configuration goes away mid-macro, and waits whenever resume_at is past
  // now.
  while (macro_.active && config_ && macro_.resume_at <= now_ms) {
    if (macro_.next >= macro_.end) {
      macro_.active = false;
      return;
    }
    const std::uint16_t index = macro_.next++;
    const ActionCode step = config_->macro_step(index);
    switch (step.action_kind()) {
      // A delay only moves resume_at forward by arg delay units; the loop then exits until a tick
      // reaches that time.
      case ActionKind::delay: macro_.resume_at += std::uint64_t{step.arg} * card::delay_unit_ms; break;
      case ActionKind::macro:
      case ActionKind::repeat: logf(fmt::format("macro step {} ignored: steps are not nested", index)); break;
      default: {
        // Steps run at their scheduled time, so delays add up exactly however late the tick comes.
        const int slot = macro_.slot;
        const bool hold = macro_.hold;
        // Steps go straight to run, not fire, so no step arms a confirm or disarms a tile; only
        // the kind bits of the step's first byte are kept.
        run(slot, hold, ActionCode{static_cast<std::uint8_t>(step.kind & card::kind_mask), step.arg, step.b2, step.b3},
            macro_.resume_at);
        break;
      }
    }
  }
}

void Deck::start_repeat(int slot, std::uint64_t now_ms, std::uint8_t period) {
  // A repeat works only while the finger is still on that slot, that is from a hold. From a tap,
  // touch_up has already cleared touch_, so the repeat is dropped.
  if (!config_ || !touch_.down || touch_.slot != slot) return;
  // The chord that repeats is the slot's tap code, so the tap must be a chord.
  const ActionCode chord = config_->tap(profile_, page_, static_cast<std::size_t>(slot));
  if (chord.action_kind() != ActionKind::chord) {
    logf(fmt::format("repeat on slot {} ignored: its tap is not a key chord", slot));
    return;
  }
  touch_.repeat_chord = chord;
  if (period == 0) {
    // A period of 0 sends key down now and key up on release.
    touch_.key_held = true;  // the host's own key repeat takes over
    type(TypedKey::What::key_down, chord, now_ms);
    return;
  }
  touch_.repeating = true;
  // A period of 4 repeats every 4 * delay_unit_ms milliseconds.
  touch_.period_ms = std::uint32_t{period} * card::delay_unit_ms;
  touch_.next_repeat = now_ms;  // the first chord goes out at once, from the tick that fired the hold
}

void Deck::type(TypedKey::What what, ActionCode chord, std::uint64_t at_ms) {
  typed_.add(TypedKey{what, chord.arg, chord.b2, chord.b3, at_ms});
}

void Deck::report_press(int slot, bool hold, std::uint8_t action) {
  // The ring overwrites the oldest entry once full; press() reads it back in order.
  presses_[press_total_++ % press_log_capacity] = ReportedPress{static_cast<std::uint8_t>(slot), hold, action};
  // PRESS payload: profile, slot, hold flag (1 or 0), action id.
  const std::array<std::uint8_t, 4> payload = {profile_, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(hold ? 1 : 0), action};
  send(FrameType::press, payload);
}

void Deck::send_press_report(std::span<const std::uint8_t> payload) { send(FrameType::press, payload); }

void Deck::send_raw_touch_report(std::span<const std::uint8_t> payload) { send(FrameType::raw_touch, payload); }

void Deck::go_to(std::size_t profile, std::size_t page) {
  // An out-of-range target is logged and changes nothing; no SHOWING is sent.
  if (!config_ || profile >= config_->profile_count || page >= config_->profiles[profile].page_count) {
    logf(fmt::format("no page {} in profile {}: staying", page, profile));
    return;
  }
  // A page change lets go of an armed tile and clears accents. It redraws only the tiles, not the
  // strip, and tells the PC the new position.
  disarm();
  accents_.fill(0);
  profile_ = static_cast<std::uint8_t>(profile);
  page_ = static_cast<std::uint8_t>(page);
  draw_tiles();
  send_showing();
}

void Deck::disarm() {
  // The flag is cleared before the redraw, so draw_gutter paints the old armed slot's outline back
  // to black.
  if (!armed_) return;
  armed_ = false;
  draw_gutter(armed_slot_);
}

}  // namespace korrimand::vdeck
