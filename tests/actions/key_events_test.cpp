#include "actions/key_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/media_keys.h"
#include "actions/typing.h"
#include "support/us_layout.h"

namespace korrimand::actions {
namespace {

using platform::KeyEvent;
using platform::MediaKey;

Result<std::optional<std::uint16_t>> us_layout(char16_t character) { return test::us_layout_answer(character); }

// A layout that needs AltGr (Ctrl and Alt) for "@" on the Q key, as the German one does.
Result<std::optional<std::uint16_t>> altgr_layout(char16_t character) {
  if (character == u'@') return std::uint16_t{0x651};
  return us_layout(character);
}

// A layout whose ~ and ` are dead keys, which VkKeyScanW does not answer for.
Result<std::optional<std::uint16_t>> dead_key_layout(char16_t character) {
  if (character == u'~' || character == u'`') return std::optional<std::uint16_t>{};
  return us_layout(character);
}

Result<std::optional<std::uint16_t>> no_display(char16_t) { return fail("typing needs an X11 display; DISPLAY is not set"); }

// Events written as text, so a failing case shows the whole list: "11v 43v 43^ 11^".
std::string describe(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& event : events) {
    if (!text.empty()) text += ' ';
    text += event.virtual_key != 0 ? fmt::format("{:02X}", event.virtual_key) : fmt::format("u{:04X}", +event.unit);
    text += event.up ? '^' : 'v';
  }
  return text;
}

std::string chord_on(std::string_view chord, const LayoutLookup& layout) {
  const auto parsed = parse_chord(chord);
  if (!parsed) return "parse error: " + parsed.error().render();
  const auto events = chord_events(*parsed, layout);
  return events ? describe(*events) : "error: " + events.error().render();
}

TEST(ChordEvents, ModifiersGoDownInOrderAndComeUpReversed) {
  struct Case {
    std::string_view chord;
    std::string events;
  };
  const Case cases[] = {
      {"Ctrl + C", "11v 43v 43^ 11^"},
      {"ctrl+!", "11v 10v 31v 31^ 10^ 11^"},
      {"shift", "10v 10^"},
      {"a+a", "41v 41v 41^ 41^"},
      {"ctrl++", "11v 11^"},
      {"f13", "7Cv 7C^"},
      {"f24", "87v 87^"},
      {"f1+f12", "70v 7Bv 7B^ 70^"},
      {"ctrl+shift+f5", "11v 10v 74v 74^ 10^ 11^"},
      {"win+alt+shift+ctrl+d", "11v 10v 12v 5Bv 44v 44^ 5B^ 12^ 10^ 11^"},
      {"shift+?", "10v BFv BF^ 10^"},
      {"A+/", "41v BFv BF^ 41^"},
      {"alt+space", "12v 20v 20^ 12^"},
      {"=+?", "10v BBv BFv BF^ BB^ 10^"},
      {"enter+esc", "0Dv 1Bv 1B^ 0D^"},
      {"backspace+tab", "08v 09v 09^ 08^"},
      {"insert+delete", "2Dv 2Ev 2E^ 2D^"},
      {"home+end", "24v 23v 23^ 24^"},
      {"pageup+pagedown", "21v 22v 22^ 21^"},
      {"left+up", "25v 26v 26^ 25^"},
      {"right+down", "27v 28v 28^ 27^"},
      {"", ""},
  };
  for (const auto& [chord, events] : cases) EXPECT_EQ(chord_on(chord, us_layout), events) << chord;
}

TEST(ChordEvents, OnlyTheShiftBitOfTheLayoutsAnswerCounts) {
  EXPECT_EQ(chord_on("ctrl+@", altgr_layout), "11v 51v 51^ 11^");
}

TEST(ChordEvents, FailuresComeBeforeAnyEvent) {
  struct Case {
    Chord chord;
    LayoutLookup layout;
    std::string error;
  };
  const Case cases[] = {
      {{modifier::ctrl, '~', 0}, dead_key_layout, "~ is not on this keyboard layout"},
      {{0, 'a', '`'}, dead_key_layout, "` is not on this keyboard layout"},
      {{0, 0xE0, 0}, us_layout, "no virtual key for keyboard code 0xe0"},
      {{0, 'a', 0x0A}, us_layout, "no virtual key for keyboard code 0x0a"},
      {{0, 0xFC, 0}, us_layout, "no virtual key for keyboard code 0xfc"},
      {{0, 'a', 0}, no_display, "typing needs an X11 display; DISPLAY is not set"},
  };
  for (const auto& [chord, layout, error] : cases) {
    const auto events = chord_events(chord, layout);
    ASSERT_FALSE(events) << error;
    EXPECT_EQ(events.error().render(), error);
  }
}

TEST(TextEvents, UnitsArePressedAndReleasedWithEnterForALineFeed) {
  struct Case {
    std::string text;
    std::string events;
  };
  const Case cases[] = {
      {"a\r\nb", "u0061v u0061^ 0Dv 0D^ u0062v u0062^"},
      {"\n\n", "0Dv 0D^ 0Dv 0D^"},
      {"\r", ""},
      {"", ""},
      {"\t ", "u0009v u0009^ u0020v u0020^"},
      {"\xC3\xA9\xE2\x82\xAC", "u00E9v u00E9^ u20ACv u20AC^"},
      {"\xF0\x9F\x98\x80", "uD83Dv uD83D^ uDE00v uDE00^"},
      {"\xF4\x8F\xBF\xBF", "uDBFFv uDBFF^ uDFFFv uDFFF^"},
      {"\xF0\x90\x80\x80", "uD800v uD800^ uDC00v uDC00^"},
      {"\xEF\xBF\xBF", "uFFFFv uFFFF^"},
      {"x\xFFy", "u0078v u0078^ uFFFDv uFFFD^ u0079v u0079^"},
      {std::string("a\0b", 3), "u0061v u0061^ u0000v u0000^ u0062v u0062^"},
  };
  for (const auto& [text, events] : cases) EXPECT_EQ(describe(text_events(text)), events) << text;
}

TEST(MediaKeys, NamesAreFoundWithoutRegardToCase) {
  struct Case {
    std::string_view name;
    MediaKey key;
  };
  const Case cases[] = {
      {"play", MediaKey::play_pause},       {"PlayPause", MediaKey::play_pause},
      {"play_pause", MediaKey::play_pause}, {"next", MediaKey::next_track},
      {"NextTrack", MediaKey::next_track},  {"prev", MediaKey::previous_track},
      {"previous", MediaKey::previous_track}, {"prevtrack", MediaKey::previous_track},
      {"STOP", MediaKey::stop},             {"mute", MediaKey::mute},
      {"volup", MediaKey::volume_up},       {"Volume_Up", MediaKey::volume_up},
      {"voldown", MediaKey::volume_down},   {"volume_down", MediaKey::volume_down},
  };
  for (const auto& [name, key] : cases) {
    const auto found = media_key_named(name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(*found, key) << name;
  }
}

// Failures that end before anything is sent, so they hold on any machine.
TEST(Typing, RefusesWhatCannotBeTyped) {
  struct Case {
    Status result;
    std::string error;
  };
  const Case cases[] = {
      {press_media_key("pause"), "unknown media key pause"},
      {press_media_key("Play Pause"), "unknown media key play pause"},
      {press_media_key(""), "unknown media key "},
      {type_chord("ctrl+alt+a+b+c"), "chord ctrl+alt+a+b+c has more than two non-modifier keys"},
      {type_chord("ctrl+pgup"), "unknown key pgup"},
  };
  for (const auto& [result, error] : cases) {
    ASSERT_FALSE(result) << error;
    EXPECT_EQ(result.error().render(), error);
  }
}

TEST(Typing, NothingToTypeSucceedsWithoutAnyCall) {
  EXPECT_TRUE(type_text(""));
  EXPECT_TRUE(type_text("\r\r"));
}

}  // namespace
}  // namespace korrimand::actions
