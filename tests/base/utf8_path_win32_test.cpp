#include "base/utf8_path.h"

#include <gtest/gtest.h>

#include <string>

namespace korrimand {
namespace {

// Windows allows unpaired surrogates in file names, which no UTF-8 text can hold.
TEST(Utf8PathWin32, UnpairedSurrogateReadsAsReplacementAndPairsAsOneCharacter) {
  const std::filesystem::path lone(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'});
  EXPECT_EQ(utf8_of(lone), "a\xEF\xBF\xBD" "b");
  const std::filesystem::path paired(std::wstring{static_cast<wchar_t>(0xD83C), static_cast<wchar_t>(0xDF9B)});
  EXPECT_EQ(utf8_of(paired), "\xF0\x9F\x8E\x9B");
}

}  // namespace
}  // namespace korrimand
