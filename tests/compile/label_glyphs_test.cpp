// Labels the panel's font cannot draw whole, found where the user has to look for them.

#include "compile/label_glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace korrimand {
namespace {

struct LabelCase {
  const char* label;
  bool drawn_whole;
};

// Each case puts its label on the sole tile of a one-profile, one-page list and expects no finding
// just when the label is drawn whole. An empty label and printable ASCII 0x20 to 0x7E, punctuation
// included, pass. Multi-byte UTF-8, a tab, DEL and a stray 0xFF byte each make the result
// non-empty.
TEST(LabelGlyphs, OnlyPrintableAsciiHasGlyphsOfItsOwn) {
  const LabelCase cases[] = {
      {"", true},
      {"Play ~ [x] ?", true},
      {"Zur\xc3\xbc" "ck", false},        // a Latin letter with a diaeresis
      {"\xe2\x98\x95 break", false},       // an emoji-like symbol
      {"\xe6\x97\xa5\xe6\x9c\xac", false},  // Japanese
      {"tab\there", false},
      {"del\x7f", false},
      {"bad \xff byte", false},
  };
  for (const auto& [label, drawn_whole] : cases) {
    Profile profile{.name = "p"};
    profile.pages = {Page(1)};
    profile.pages[0][0].label = label;
    // The label goes into the failure message, so a failing case names itself.
    EXPECT_EQ(labels_without_glyphs({profile}).empty(), drawn_whole) << label;
  }
}

// Descriptions count from 1 where the code indexes from 0: pages[1][4] reads "page 2 tile 5" and
// when[2] reads "alternate 3". Findings follow profile, page and tile order, with a tile's own
// label before its alternates. The ASCII labels "Play" and "ok" and the empty Variant add nothing.
TEST(LabelGlyphs, EachLabelIsNamedByProfilePageTileAndAlternate) {
  Profile first{.name = "default"};
  first.pages = {Page(12), Page(12)};
  first.pages[0][0].label = "Play";
  first.pages[1][4].label = "Zur\xc3\xbc" "ck";
  first.pages[1][4].when = {Variant{.label = "ok"}, Variant{}, Variant{.label = "Gr\xc3\xb6\xc3\x9f" "e"}};
  Profile second{.name = "code"};
  second.pages = {Page(12)};
  second.pages[0][11].label = "ma\xc3\xb1" "ana";

  const auto found = labels_without_glyphs({first, second});
  std::vector<std::string> described;
  for (const auto& label : found) described.push_back(describe(label));
  EXPECT_EQ(described, (std::vector<std::string>{
                           "profile default page 2 tile 5: the deck's font lacks characters of \"Zur\xc3\xbc" "ck\" - "
                           "they show as \"?\"",
                           "profile default page 2 tile 5 alternate 3: the deck's font lacks characters of "
                           "\"Gr\xc3\xb6\xc3\x9f" "e\" - they show as \"?\"",
                           "profile code page 1 tile 12: the deck's font lacks characters of \"ma\xc3\xb1" "ana\" - "
                           "they show as \"?\"",
                       }));
}

}  // namespace
}  // namespace korrimand
