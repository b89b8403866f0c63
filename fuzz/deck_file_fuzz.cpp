// A .deck file as `deck import` reads it before writing anything: the JSON, the deck's checks, then
// every picture's path, Base64 and decoding. Every picture it would write has a plain relative path.

#include "deck/portable_deck.h"
#include "fuzz_input.h"
#include "fuzz_target.h"
#include "profile/profile_json.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(deck_file) {
  const auto deck = portable_from_json(as_text(std::span<const std::uint8_t>(data, size)));
  if (!deck || !check_deck(*deck)) return 0;
  const auto pictures = decode_deck_pictures(*deck);
  if (!pictures) return 0;
  for (const auto& picture : *pictures) {
    check(is_plain_relative_path(picture.path), "a picture is written only inside the profiles folder");
  }
  return 0;
}

}  // namespace korrimand::fuzz
