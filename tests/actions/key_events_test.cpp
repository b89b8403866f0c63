/*
 * Tests the conversion of chords, text and media key names into key events, without sending any of
 * them. A layout lookup is a function from a UTF-16 unit to a layout key, to nothing for a
 * character the layout lacks, or to an error; the test layouts reuse the US table and change a few
 * characters. describe renders a whole event list as one string, so each case compares a single
 * line that shows every press and release. The Typing tests call only paths that fail, or have
 * nothing to type, before any event is sent.
 */
#include "actions/key_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/media_keys.h"
#include "actions/typing.h"
#include "support/us_layout.h"

namespace korrimand::actions {
namespace {

using platform::Key;
using platform::KeyEvent;
using platform::LayoutKey;
using platform::MediaKey;

Result<std::optional<LayoutKey>> us_layout(char16_t character) { return test::us_layout_answer(character); }

// A layout that needs AltGr (Ctrl and Alt) for "@" on the Q key, as the German one does.
Result<std::optional<LayoutKey>> altgr_layout(char16_t character) {
  // For "@" only, this answers with the Q key and two more flags set; every other character falls
  // back to the US table.
  if (character == u'@') return LayoutKey{Key::q, false, true, true};
  return us_layout(character);
}

// A layout whose ~ and ` are dead keys, which VkKeyScanW does not answer for.
Result<std::optional<LayoutKey>> dead_key_layout(char16_t character) {
  // An empty optional, not an error, is what chord_events turns into "is not on this keyboard
  // layout".
  if (character == u'~' || character == u'`') return std::optional<LayoutKey>{};
  return us_layout(character);
}

// The lookup itself fails, and its message reaches the chord_events result unchanged.
Result<std::optional<LayoutKey>> no_display(char16_t) { return fail("typing needs an X11 display; DISPLAY is not set"); }

// The keys by name, so a failing case shows the whole list: "control v c v c ^ control ^".
std::string_view name_of(Key key) {
  // A linear search over a fixed table. A key that is not listed prints "?", so a new key used in
  // a case needs an entry here for the case to read well.
  static const std::pair<Key, std::string_view> names[] = {
      {Key::a, "a"},           {Key::c, "c"},         {Key::d, "d"},         {Key::q, "q"},
      {Key::f1, "f1"},         {Key::f5, "f5"},       {Key::f12, "f12"},     {Key::f13, "f13"},
      {Key::f24, "f24"},       {Key::digit_1, "1"},   {Key::slash, "slash"}, {Key::equals, "equals"},
      {Key::space, "space"},   {Key::enter, "enter"}, {Key::escape, "escape"}, {Key::backspace, "backspace"},
      {Key::tab, "tab"},       {Key::insert, "insert"}, {Key::delete_key, "delete"}, {Key::home, "home"},
      {Key::end, "end"},       {Key::page_up, "pageup"}, {Key::page_down, "pagedown"}, {Key::left, "left"},
      {Key::up, "up"},         {Key::right, "right"}, {Key::down, "down"},   {Key::shift, "shift"},
      {Key::control, "control"}, {Key::alt, "alt"},   {Key::left_gui, "gui"},
  };
  for (const auto& [named, name] : names) {
    if (named == key) return name;
  }
  return "?";
}

std::string describe(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& event : events) {
    if (!text.empty()) text += ' ';
    // A named key prints its name and a space before the arrow, as in "c v". An unnamed key prints
    // u and four hex digits with no space, as in "u0061v". Unary + promotes the unit to an integer
    // so fmt prints it as a number.
    text += event.key != Key::none ? fmt::format("{} ", name_of(event.key)) : fmt::format("u{:04X}", +event.unit);
    text += event.up ? '^' : 'v';
  }
  return text;
}

// Parse errors and event errors get different prefixes, so a case shows which stage failed.
std::string chord_on(std::string_view chord, const LayoutLookup& layout) {
  const auto parsed = parse_chord(chord);
  if (!parsed) return "parse error: " + parsed.error().render();
  const auto events = chord_events(*parsed, layout);
  return events ? describe(*events) : "error: " + events.error().render();
}

// Modifiers go down in the fixed order control, shift, alt, gui, however they are written, as
// "win+alt+shift+ctrl+d" shows. The other keys follow, and everything comes up in reverse. A
// character that needs shift on the layout adds it, as with "!" and "?", and "a+a" presses a
// twice.
TEST(ChordEvents, ModifiersGoDownInOrderAndComeUpReversed) {
  struct Case {
    std::string_view chord;
    std::string events;
  };
  const Case cases[] = {
      {"Ctrl + C", "control v c v c ^ control ^"},
      {"ctrl+!", "control v shift v 1 v 1 ^ shift ^ control ^"},
      {"shift", "shift v shift ^"},
      {"a+a", "a v a v a ^ a ^"},
      {"ctrl++", "control v control ^"},
      {"f13", "f13 v f13 ^"},
      {"f24", "f24 v f24 ^"},
      {"f1+f12", "f1 v f12 v f12 ^ f1 ^"},
      {"ctrl+shift+f5", "control v shift v f5 v f5 ^ shift ^ control ^"},
      {"win+alt+shift+ctrl+d", "control v shift v alt v gui v d v d ^ gui ^ alt ^ shift ^ control ^"},
      {"shift+?", "shift v slash v slash ^ shift ^"},
      {"A+/", "a v slash v slash ^ a ^"},
      {"alt+space", "alt v space v space ^ alt ^"},
      {"=+?", "shift v equals v slash v slash ^ equals ^ shift ^"},
      {"enter+esc", "enter v escape v escape ^ enter ^"},
      {"backspace+tab", "backspace v tab v tab ^ backspace ^"},
      {"insert+delete", "insert v delete v delete ^ insert ^"},
      {"home+end", "home v end v end ^ home ^"},
      {"pageup+pagedown", "pageup v pagedown v pagedown ^ pageup ^"},
      {"left+up", "left v up v up ^ left ^"},
      {"right+down", "right v down v down ^ right ^"},
      {"", ""},
  };
  for (const auto& [chord, events] : cases) EXPECT_EQ(chord_on(chord, us_layout), events) << chord;
}

TEST(ChordEvents, OnlyTheShiftBitOfTheLayoutsAnswerCounts) {
  // The layout sets two flags besides the key for "@", yet only control and q are pressed: no alt
  // or extra control comes from them.
  EXPECT_EQ(chord_on("ctrl+@", altgr_layout), "control v q v q ^ control ^");
}

// Each case fails as a whole: an unknown keyboard code, a character missing from the layout or a
// failing lookup returns an error, and no events at all.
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

// CR is dropped and LF becomes enter. Every other character is typed as its UTF-16 units, so a
// four-byte UTF-8 character gives a surrogate pair (D83D then DE00), an invalid byte becomes FFFD
// and NUL is typed as u0000.
TEST(TextEvents, UnitsArePressedAndReleasedWithEnterForALineFeed) {
  struct Case {
    std::string text;
    std::string events;
  };
  const Case cases[] = {
      {"a\r\nb", "u0061v u0061^ enter v enter ^ u0062v u0062^"},
      {"\n\n", "enter v enter ^ enter v enter ^"},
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

// Names match in any letter case, with or without an underscore, and most keys have several
// spellings, such as "prev", "previous" and "prevtrack".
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
  // The space in "Play Pause" is not removed, and the message shows the name in small letters.
  // "pgup" is refused even though "pageup" is a known key.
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

// Empty text and text of only CR produce no events, so type_text succeeds without touching the
// system.
TEST(Typing, NothingToTypeSucceedsWithoutAnyCall) {
  EXPECT_TRUE(type_text(""));
  EXPECT_TRUE(type_text("\r\r"));
}

}  // namespace
}  // namespace korrimand::actions
