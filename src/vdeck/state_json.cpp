/*
 * Turns the virtual deck's state, plus what the edge adds, into one pretty-printed JSON text.
 * state_json fills an ordered_json object key by key, and ordered_json keeps keys in insertion
 * order, so the output keeps the order the header lists. Each part of the deck goes through one
 * helper that returns a JSON value: config with profile and page, typed keys, presses, card files,
 * strip, palette and calibration. Helpers that read optional state return JSON null when it is
 * absent, so every key is always present.
 */
#include "vdeck/state_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace korrimand::vdeck {
namespace {

using nlohmann::ordered_json;

// Without a config, config, profile and page are all set to null, so the three keys always exist.
// Otherwise each profile becomes its name and page count, and the grid is "colsxrows": 5 columns
// and 3 rows give "5x3".
void add_config(ordered_json& state, const Deck& deck) {
  const auto& config = deck.config();
  if (!config) {
    state["config"] = nullptr;
    state["profile"] = nullptr;
    state["page"] = nullptr;
    return;
  }
  ordered_json profiles = ordered_json::array();
  for (std::size_t i = 0; i < config->profile_count; ++i) {
    profiles.push_back({{"name", std::string(config->profiles[i].name_text())}, {"pages", config->profiles[i].page_count}});
  }
  state["config"] = {{"grid", fmt::format("{}x{}", config->cols, config->rows)}, {"profiles", profiles}};
  state["profile"] = *deck.profile();
  state["page"] = deck.page();
}

// One entry per typed record, in index order: the record as described by describe() and its time
// at_ms.
ordered_json typed_json(const Deck& deck) {
  ordered_json typed = ordered_json::array();
  for (std::size_t i = 0; i < deck.typed().size(); ++i) typed.push_back({{"keys", describe(deck.typed().at(i))}, {"ms", deck.typed().at(i).at_ms}});
  return typed;
}

// Presses are listed in index order from 0 to press_count() - 1, each with its slot, hold and
// action.
ordered_json presses_json(const Deck& deck) {
  ordered_json presses = ordered_json::array();
  for (std::size_t i = 0; i < deck.press_count(); ++i) {
    presses.push_back({{"slot", deck.press(i).slot}, {"hold", deck.press(i).hold}, {"action", deck.press(i).action}});
  }
  return presses;
}

ordered_json files_json(std::span<const CardFile> files) {
  ordered_json list = ordered_json::array();
  for (const auto& file : files) list.push_back({{"path", file.path}, {"size", file.size}, {"crc32", file.crc32}});
  return list;
}

// A reading whose bar is strip_no_bar shows bar as null. The text takes all five characters of the
// array, trailing zero bytes included. The time is zero-padded, so hour 9 and minute 5 give
// "09:05".
ordered_json strip_json(const std::optional<StripContent>& strip) {
  if (!strip) return nullptr;
  ordered_json readings = ordered_json::array();
  for (const auto& reading : strip->readings) {
    readings.push_back({{"code", std::string(1, reading.code)},
                        {"bar", reading.bar == link::strip_no_bar ? ordered_json(nullptr) : ordered_json(reading.bar)},
                        {"text", std::string(reading.text.data(), reading.text.size())}});
  }
  return {{"readings", readings}, {"time", fmt::format("{:02}:{:02}", strip->hour, strip->minute)},
          {"pinned", strip->pinned}, {"date", std::string(strip->date_text())}, {"title", std::string(strip->title_text())}};
}

// Each colour is written as four uppercase hex digits: rgb565(255, 0, 0) is 31 << 11 = 0xF800 and
// prints "0xF800".
ordered_json palette_json(const Palette& palette) {
  ordered_json colours = ordered_json::array();
  for (const Rgb565 colour : palette.colours) colours.push_back(fmt::format("0x{:04X}", colour));
  return colours;
}

// A four-number array in the order x origin, x multiplier, y origin, y multiplier, or null before
// any calibration.
ordered_json calibration_json(const std::optional<Calibration>& cal) {
  if (!cal) return nullptr;
  return {cal->x_origin, cal->x_multiplier, cal->y_origin, cal->y_multiplier};
}

}  // namespace

std::string state_json(const EdgeState& edge, const Deck& deck) {
  ordered_json state;
  state["name"] = edge.name;
  state["mode"] = edge.mode;
  state["port"] = edge.port;
  state["firmware"] = format_version(deck.identity().firmware);
  // The unit id is printed as eight zero-padded uppercase hex digits: 0x1A2B gives "00001A2B".
  state["unit_id"] = fmt::format("{:08X}", deck.identity().unit_id);
  add_config(state, deck);
  // "armed" holds the slot and hold flag only while armed_slot() has a value, and null otherwise.
  if (auto armed = deck.armed_slot()) {
    state["armed"] = {{"slot", *armed}, {"hold", deck.armed_hold()}};
  } else {
    state["armed"] = nullptr;
  }
  state["typed"] = typed_json(deck);
  state["presses"] = presses_json(deck);
  state["files"] = files_json(edge.files);
  state["strip"] = strip_json(deck.strip());
  state["palette"] = palette_json(deck.palette());
  state["calibrating"] = deck.calibrating();
  state["calibration"] = calibration_json(deck.calibration());
  state["received"] = {{"skipped_bytes", deck.decoder_counts().skipped_bytes}, {"bad_crc", deck.decoder_counts().bad_crc},
                       {"oversized", deck.decoder_counts().oversized}};
  // Lossy text (a title folded badly by a test) must not make the whole answer unreadable.
  return state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korrimand::vdeck
