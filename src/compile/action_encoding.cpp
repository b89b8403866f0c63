/*
 * Encodes each ActionSpec as a 4-byte ActionCode of kind, arg and two extra bytes. Deck-run kinds
 * are packed directly: chord modifiers and keys, a page or profile number, or a delay or repeat in
 * 10 ms units. PC-run kinds append the whole spec to the shared pc_actions table and carry its
 * index in arg. A sequence encodes its steps through encode_action, checks the rules on PC-run
 * steps and on total waiting, then appends them as one contiguous run to macro_steps, recording
 * the count and a 16-bit start index.
 */
#include "compile/action_encoding.h"

namespace korrimand {
namespace {

using card::ActionCode;
using card::ActionKind;

constexpr std::size_t max_macro_length = card::max_macro_length;

// The extra bytes default to 0, so most kinds fill only kind and arg.
ActionCode code(ActionKind kind, std::uint8_t arg = 0, std::uint8_t b2 = 0, std::uint8_t b3 = 0) {
  return ActionCode{static_cast<std::uint8_t>(kind), arg, b2, b3};
}

// Half-up rounding to the card's 10 ms units.
std::uint8_t tens_of_ms(unsigned ms) { return static_cast<std::uint8_t>((ms + 5) / 10); }

// The index is the spec's position in pc_actions; because the limit is checked before the push,
// indices stay within 0..254 and fit arg, and the third PC action gets arg 2.
Result<ActionCode> pc_side(ActionKind kind, const ActionSpec& action, ActionTables& tables) {
  if (tables.pc_actions.size() >= max_pc_actions) return fail("more than 255 PC-side actions");
  tables.pc_actions.push_back(action);
  return code(kind, static_cast<std::uint8_t>(tables.pc_actions.size() - 1));
}

// A parse error passes up unchanged; the translated chord puts modifiers in arg and its keys in b2
// and b3.
Result<ActionCode> encode_chord(const ActionSpec& action, const ChordTranslator& translate) {
  auto chord = parse_chord(action.chord);
  if (!chord) return std::unexpected(chord.error());
  const auto deck_chord = translate_for_deck(*chord, translate);
  return code(ActionKind::chord, deck_chord.modifiers, deck_chord.key1, deck_chord.key2);
}

Result<ActionCode> encode_macro(const ActionSpec& action, ActionTables& tables, const ChordTranslator& translate) {
  const auto& steps = action.steps;
  if (steps.size() > max_macro_length) {
    return fail("a macro has {} steps; the device replays at most {}", steps.size(), max_macro_length);
  }
  std::vector<ActionCode> codes;
  unsigned waited_ms = 0;
  for (std::size_t index = 0; index < steps.size(); ++index) {
    // Rejected before encoding, so a nested sequence adds nothing to the tables.
    if (steps[index].type == ActionType::sequence) {
      return fail("a macro cannot contain another macro: the device replays one level only");
    }
    // PC-side steps take their pc_actions entries here, before this macro's own checks are
    // finished.
    auto step = encode_action(steps[index], tables, translate);
    if (!step) return step;
    // After a PC-run step, the next step has to be a delay. For steps [media, chord] this fails at
    // index 1, and the message numbers steps from 1 ("step 1", "step 2"). The index > 0 guard
    // keeps back() off an empty vector.
    if (index > 0 && runs_on_pc(codes.back().action_kind()) && step->action_kind() != ActionKind::delay) {
      return fail(
          "macro step {} runs on the PC, and step {} does not wait for it - the device fires the next step "
          "immediately, so they would race. Put a `delay` between them.",
          index, index + 1);
    }
    if (step->action_kind() == ActionKind::delay) {
      // arg is in 10 ms units, so the sum is in ms. Three 2000 ms delays total 2000, 4000 and then
      // 6000, so the third exceeds the 5000 ms cap.
      waited_ms += step->arg * 10u;
      if (waited_ms > max_macro_wait_ms) {
        return fail(
            "a macro waits {}ms in total; the device is unresponsive - no touch, no cancel - for every one of "
            "them, so this is capped at {}ms. Use a PC-side action for anything longer.",
            waited_ms, max_macro_wait_ms);
      }
    }
    codes.push_back(*step);
  }
  // The limit on all macro steps in one config keeps `first` within 16 bits.
  if (tables.macro_steps.size() + codes.size() > max_macro_steps) {
    return fail("more than {} macro steps in one config", max_macro_steps);
  }
  // Packs the run as count in arg and start index low then high: a start of 300 (0x012C) gives b2
  // 0x2C and b3 0x01.
  const auto first = static_cast<std::uint16_t>(tables.macro_steps.size());
  tables.macro_steps.insert(tables.macro_steps.end(), codes.begin(), codes.end());
  return code(ActionKind::macro, static_cast<std::uint8_t>(codes.size()), static_cast<std::uint8_t>(first & 0xFF),
              static_cast<std::uint8_t>(first >> 8));
}

}  // namespace

// 2550 ms is 255 units of 10 ms, the most one byte holds; anything at or under it rounds to at
// most 255.
Status check_step_time(ActionType type, unsigned long long ms) {
  if (ms <= max_step_ms) return {};
  if (type == ActionType::repeat) {
    return fail(
        "a repeat every {}ms exceeds the {}ms the card carries - a gap that long is a tile pressed twice, not a repeat",
        ms, max_step_ms);
  }
  return fail("a delay of {}ms exceeds the {}ms one step carries - use two", ms, max_step_ms);
}

// ActionKind::none is in neither this set nor runs_on_deck's.
bool runs_on_pc(ActionKind kind) {
  return kind == ActionKind::media || kind == ActionKind::pc_action || kind == ActionKind::pin_toggle;
}

bool runs_on_deck(ActionKind kind) {
  return kind == ActionKind::chord || kind == ActionKind::goto_page || kind == ActionKind::goto_profile ||
         kind == ActionKind::macro || kind == ActionKind::delay || kind == ActionKind::repeat;
}

Result<ActionCode> encode_action(const ActionSpec& action, ActionTables& tables,
                                 const ChordTranslator& translate) {
  switch (action.type) {
    case ActionType::none:
      return code(ActionKind::none);
    case ActionType::key:
      return encode_chord(action, translate);
    case ActionType::media:
      return pc_side(ActionKind::media, action, tables);
    case ActionType::pin_toggle:
      return pc_side(ActionKind::pin_toggle, action, tables);
    case ActionType::goto_page:
      return code(ActionKind::goto_page, action.page);
    case ActionType::goto_profile:
      return code(ActionKind::goto_profile, action.profile);
    case ActionType::delay:
      // Checked before conversion, because 3000 ms would be 300 units and would not fit the byte
      // cast.
      if (auto checked = check_step_time(action.type, action.ms); !checked) return std::unexpected(checked.error());
      return code(ActionKind::delay, tens_of_ms(action.ms));
    case ActionType::repeat:
      if (auto checked = check_step_time(action.type, action.every); !checked) {
        return std::unexpected(checked.error());
      }
      return code(ActionKind::repeat, tens_of_ms(action.every));
    case ActionType::sequence:
      return encode_macro(action, tables, translate);
    case ActionType::launch:
    case ActionType::shell:
    case ActionType::http:
    case ActionType::url:
    case ActionType::timer:
    case ActionType::toggle:
    case ActionType::oracle:
    case ActionType::join_meeting:
    case ActionType::text:
    case ActionType::extension:
      // All of these share one kind; the spec stored in pc_actions tells them apart.
      return pc_side(ActionKind::pc_action, action, tables);
  }
  // Reached only for a type outside the listed cases, which encodes as an unbound action.
  return code(ActionKind::none);
}

}  // namespace korrimand
