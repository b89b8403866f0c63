#include "base/utf8_path.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// Where paths are UTF-16 the native form is wide; where they are bytes it is the text itself.
constexpr bool paths_are_wide = std::is_same_v<fs::path::value_type, wchar_t>;

struct NameCase {
  std::string utf8;
  std::u32string scalars;  // the same name, converted by the library's fixed UTF-32 route
};

const NameCase names[] = {
    {"deck.json", U"deck.json"},
    {"Zo\xC3\xAB", U"Zo\u00EB"},
    {"\xE6\x97\xA5\xE6\x9C\xAC", U"\u65E5\u672C"},
    {"\xF0\x9F\x8E\x9B\xEF\xB8\x8F deck", U"\U0001F39B\uFE0F deck"},
    {"C:/Users/Zo\xC3\xAB/AppData/Roaming", U"C:/Users/Zo\u00EB/AppData/Roaming"},
    {"", U""},
};

TEST(Utf8Path, NamesCrossBetweenTextAndPathUnchanged) {
  for (const auto& name : names) {
    const fs::path path = path_from_utf8(name.utf8);
    EXPECT_EQ(path.u32string(), name.scalars) << name.utf8;
    EXPECT_EQ(utf8_of(fs::path(name.scalars)), name.utf8) << name.utf8;
    EXPECT_EQ(utf8_of(path), name.utf8) << name.utf8;
  }
}

TEST(Utf8Path, JoinedNamesKeepEveryPart) {
  for (const auto& folder : names) {
    for (const auto& file : names) {
      if (folder.utf8.empty() || file.utf8.empty() || file.utf8.find('/') != std::string::npos) continue;
      const auto joined = utf8_of(path_from_utf8(folder.utf8) / path_from_utf8(file.utf8));
      EXPECT_EQ(joined, folder.utf8 + static_cast<char>(fs::path::preferred_separator) + file.utf8);
      EXPECT_EQ(utf8_of(path_from_utf8(joined).filename()), file.utf8);
    }
  }
}

TEST(Utf8Path, MalformedTextNeverThrows) {
  struct Case {
    std::string text;
    std::string wide_form;  // read back where paths are UTF-16; byte paths keep `text`
  };
  const Case cases[] = {
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"Zo\xC3", "Zo\xEF\xBF\xBD"},
      {"\xED\xA0\x80.deck", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.deck"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_of(path_from_utf8(c.text)), paths_are_wide ? c.wide_form : c.text);
  }
}

}  // namespace
}  // namespace korrimand
