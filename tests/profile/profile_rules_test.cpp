/*
 * Tests the profile rules with direct inputs and exact expected values or rendered error text.
 * parse_colour turns #rgb or #rrggbb text into an Rgb, or returns an error that quotes the input.
 * check_profile_name checks a name for length, filename characters and clashes with existing
 * names, skipping one index when a profile is being renamed. picture_path resolves an icon path
 * against the profiles folder. Because errors are compared word for word, rewording a message in
 * the rules breaks these tests.
 */
#include "profile/profile_rules.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

// The accepted forms show the rules: surrounding whitespace is trimmed and any number of leading
// hashes is dropped. Hex digits match in either case. The three-digit form doubles each digit, so
// #1a3 reads as #11aa33.
TEST(ParseColour, AcceptsBothLengthsEitherCaseAndAnyNumberOfHashes) {
  const Rgb aabbcc{0xaa, 0xbb, 0xcc};
  for (const char* text : {"#ABC", "  #abc \t", "#aabbcc", "aabbcc", "##aabbcc", "#AaBbCc"}) {
    EXPECT_EQ(parse_colour(text), aabbcc) << text;
  }
  EXPECT_EQ(parse_colour("#1a3"), *parse_colour("#11aa33"));
  EXPECT_EQ(parse_colour("#37477a"), (Rgb{0x37, 0x47, 0x7a}));
  EXPECT_EQ(parse_colour("#000"), (Rgb{0, 0, 0}));
  EXPECT_EQ(parse_colour("#fff"), (Rgb{255, 255, 255}));
}

// A wrong length gives the "must be #rgb or #rrggbb" message, and a right length with a non-hex
// character gives "bad colour". Non-ASCII text takes the length message even at six bytes. The
// input is quoted untrimmed, so "" and " #" leave double spaces in the message.
TEST(ParseColour, NamesTheTextAsGivenWhenItFails) {
  const std::pair<const char*, const char*> cases[] = {
      {"#abcd", "colour #abcd must be #rgb or #rrggbb"},
      {"", "colour  must be #rgb or #rrggbb"},
      {" #", "colour  # must be #rgb or #rrggbb"},
      {"#\u00e9\u00e9\u00e9", "colour #\u00e9\u00e9\u00e9 must be #rgb or #rrggbb"},  // six bytes, not ASCII
      {"#a\u00e9", "colour #a\u00e9 must be #rgb or #rrggbb"},                        // three bytes, not ASCII
      {" #aabbcg ", "bad colour  #aabbcg "},
      {"#12 456", "bad colour #12 456"},
      {"red", "bad colour red"},
  };
  for (const auto& [text, message] : cases) {
    const auto colour = parse_colour(text);
    // ASSERT ends the case at the first input that parses, so error() is never read from a value.
    ASSERT_FALSE(colour.has_value()) << text;
    EXPECT_EQ(colour.error().render(), message);
  }
}

// Builds profiles that have only a name set, which is all the duplicate-name checks look at.
std::vector<Profile> named(std::initializer_list<const char*> names) {
  std::vector<Profile> profiles;
  for (const char* name : names) profiles.push_back(Profile{.name = name});
  return profiles;
}

// The limit is 12 bytes after trimming. Twelve ASCII letters pass, and the same twelve padded with
// spaces still pass. Thirteen letters fail. Four three-byte characters make 12 bytes and pass,
// while five make 15 and fail.
TEST(CheckProfileName, CountsBytesNotCharacters) {
  const auto none = named({});
  EXPECT_TRUE(check_profile_name("abcdefghijkl", none, std::nullopt).has_value());
  EXPECT_TRUE(check_profile_name("  abcdefghijkl  ", none, std::nullopt).has_value());
  EXPECT_EQ(check_profile_name("abcdefghijklm", none, std::nullopt).error().render(),
            "twelve characters at most: the deck packs the name into 12 bytes");
  EXPECT_TRUE(check_profile_name("\u4e16\u754c\u4e16\u754c", none, std::nullopt).has_value());  // 4 x 3 bytes
  EXPECT_FALSE(check_profile_name("\u4e16\u754c\u4e16\u754c\u4e16", none, std::nullopt).has_value());
}

// The cases pin the order of the checks: blank first, then length, then forbidden characters, then
// duplicates. "a/very/long/name" has slashes but is 16 bytes, so it reports length. Duplicates are
// compared after trimming and ignoring case, so "CHROME" clashes with "Chrome" and " default "
// with "default".
TEST(CheckProfileName, GivesEachMessageInItsOrder) {
  const auto profiles = named({"default", "Chrome", "code", "mail"});
  const std::pair<const char*, const char*> cases[] = {
      {"", "a profile needs a name - it is what the file is called"},
      {" \t ", "a profile needs a name - it is what the file is called"},
      {"a/very/long/name", "twelve characters at most: the deck packs the name into 12 bytes"},
      {"a/b", "a name is also a filename, so none of  / \\ : * ? \" < > |"},
      {"x|", "a name is also a filename, so none of  / \\ : * ? \" < > |"},
      {"CHROME", "another profile already has this name"},
      {" default ", "another profile already has this name"},
  };
  for (const auto& [name, message] : cases) {
    const auto checked = check_profile_name(name, profiles, std::nullopt);
    ASSERT_FALSE(checked.has_value()) << name;
    EXPECT_EQ(checked.error().render(), message) << name;
  }
  // Each of the nine forbidden characters is rejected on its own after an ordinary letter.
  for (const char c : std::string_view("/\\:*?\"<>|")) {
    EXPECT_FALSE(check_profile_name(std::string("a") + c, profiles, std::nullopt).has_value()) << c;
  }
}

// The third argument is the index of the profile being renamed. Only that entry is skipped, so
// index 3 may keep "mail" in any case. Renaming index 3 to "chrome" still clashes with index 1,
// while renaming index 1 itself is accepted.
TEST(CheckProfileName, SkipsOnlyTheProfileBeingRenamed) {
  const auto profiles = named({"default", "Chrome", "code", "mail"});
  EXPECT_TRUE(check_profile_name("mail", profiles, 3).has_value());
  EXPECT_TRUE(check_profile_name("MAIL", profiles, 3).has_value());
  EXPECT_EQ(check_profile_name("chrome", profiles, 3).error().render(), "another profile already has this name");
  EXPECT_TRUE(check_profile_name("chrome", profiles, 1).has_value());
}

// An absolute picture path is returned unchanged, and a relative one is appended under the given
// profiles folder.
TEST(PicturePath, KeepsAbsolutePathsAndPutsOthersInTheProfilesFolder) {
  EXPECT_EQ(picture_path("/data/profiles", "/pics/a.png"), std::filesystem::path("/pics/a.png"));
  EXPECT_EQ(picture_path("/data/profiles", "icons/a.png"), std::filesystem::path("/data/profiles/icons/a.png"));
}

}  // namespace
}  // namespace korrimand
