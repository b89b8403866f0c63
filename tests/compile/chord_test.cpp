#include "compile/chord.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

struct ChordCase {
  std::string_view text;
  Chord expected;
};

TEST(ChordTest, ParsesModifiersAndUpToTwoKeys) {
  const ChordCase cases[] = {
      {"ctrl+c", {0x01, 0x63, 0}},
      {" Ctrl + C ", {0x01, 0x63, 0}},
      {"ctrl+shift+f5", {0x03, 0xC6, 0}},
      {"control+SHIFT+alt+win+x", {0x0F, 'x', 0}},
      {"gui+cmd+meta+d", {0x08, 'd', 0}},
      {"shift", {0x02, 0, 0}},
      {"", {0, 0, 0}},
      {"ctrl++", {0x01, 0, 0}},
      {"a+a", {0, 'a', 'a'}},
      {"ctrl+ctrl+!", {0x01, '!', 0}},
      {"f1", {0, 0xC2, 0}},
      {"f12", {0, 0xCD, 0}},
      {"f13", {0, 0xF0, 0}},
      {"F24", {0, 0xFB, 0}},
      {"space", {0, 0x20, 0}},
      {"return+enter", {0, 0xB0, 0xB0}},
      {"esc+escape", {0, 0xB1, 0xB1}},
      {"backspace+tab", {0, 0xB2, 0xB3}},
      {"insert+home", {0, 0xD1, 0xD2}},
      {"pageup+delete", {0, 0xD3, 0xD4}},
      {"end+pagedown", {0, 0xD5, 0xD6}},
      {"right+left", {0, 0xD7, 0xD8}},
      {"down+up", {0, 0xD9, 0xDA}},
      {"win+~", {0x08, '~', 0}},
  };
  for (const auto& [text, expected] : cases) {
    const auto chord = parse_chord(text);
    ASSERT_TRUE(chord) << text << ": " << chord.error().render();
    EXPECT_EQ(*chord, expected) << text;
  }
}

struct ChordErrorCase {
  std::string_view text;
  std::string_view message;
};

TEST(ChordTest, RefusesUnknownKeysAndTooManyKeys) {
  const ChordErrorCase cases[] = {
      {"ctrl+alt+a+b+c", "chord ctrl+alt+a+b+c has more than two non-modifier keys"},
      {"ctrl+pgup", "unknown key pgup"},
      {"ctrl+DEL", "unknown key del"},
      {"f0", "unknown key f0"},
      {"f25", "unknown key f25"},
      {"f01", "unknown key f01"},
      {"plus", "unknown key plus"},
      {"ctrl+\xc3\xa9", "unknown key \xc3\xa9"},
      // An unknown key fails at once, before the count is looked at.
      {"a+b+c+nope", "unknown key nope"},
  };
  for (const auto& [text, message] : cases) {
    const auto chord = parse_chord(text);
    ASSERT_FALSE(chord) << text;
    EXPECT_EQ(chord.error().render(), message) << text;
  }
}

// A layout where z and y trade keys, "!" is Shift+1 and "@" has no key of its own.
std::optional<DeckKey> z_y_swapped_layout(char character) {
  if (character == 'z') return DeckKey{'y', false};
  if (character == 'y') return DeckKey{'z', false};
  if (character == '!') return DeckKey{'1', true};
  return std::nullopt;
}

TEST(ChordTest, KeysFollowTheCallersLayout) {
  const ChordCase cases[] = {
      {"ctrl+z", {0x01, 'y', 0}},
      {"z+y", {0, 'y', 'z'}},
      {"ctrl+!", {0x03, '1', 0}},
      {"ctrl+@", {0x01, '@', 0}},
      {"ctrl+f5", {0x01, 0xC6, 0}},
      {"shift+space", {0x02, 0x20, 0}},
  };
  std::string asked;
  const KeyLookup lookup = [&asked](char character) {
    asked += character;
    return z_y_swapped_layout(character);
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(translate_keys(*parse_chord(text), lookup), expected) << text;
  // Named keys and space never reach the layout.
  EXPECT_EQ(asked, "zzy!@");
}

TEST(ChordTest, TheDeckGetsWhatTheTranslatorMakesOrTheChordAsWritten) {
  const Chord written{0x01, 'z', 0};
  const ChordTranslator to_y = [](Chord chord) { return translate_keys(chord, z_y_swapped_layout); };
  EXPECT_EQ(translate_for_deck(written, to_y), (Chord{0x01, 'y', 0}));
  EXPECT_EQ(translate_for_deck(written, no_chord_translation), written);
}

}  // namespace
}  // namespace korrimand
