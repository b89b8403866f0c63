/*
 * Checks the order in which choose_data_dir picks a data folder from five inputs. Each case drops
 * the input that won the case before it, so a passing table shows the whole precedence.
 */
#include "home/data_dir.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

struct DataDirCase {
  const char* name;
  DataDirInputs inputs;
  std::filesystem::path expected;
};

// Absolute on the platform running the test: "/xdg" is only rooted on Windows, where absolute
// takes a drive too.
std::string rooted(const char* path) { return std::filesystem::absolute(path).string(); }

TEST(DataDirTest, ChoosesInOrderOfPrecedence) {
  const std::filesystem::path program = "/opt/korrimand";
  // Fields of each row, in order: program folder, portable marker, APPDATA, XDG_DATA_HOME, HOME.
  // With the marker set but no program folder, the result falls back to ".", the same as when
  // nothing is known. Under APPDATA the folder is "Korrimand"; under the XDG and HOME paths it is
  // "korrimand".
  const DataDirCase cases[] = {
      {"portable beats everything", {program, true, "/appdata", rooted("/xdg"), "/home/u"}, program},
      {"the marker alone needs a program folder", {std::nullopt, true, std::nullopt, std::nullopt, std::nullopt}, "."},
      {"APPDATA", {program, false, "/appdata", rooted("/xdg"), "/home/u"}, "/appdata/Korrimand"},
      {"XDG_DATA_HOME", {program, false, std::nullopt, rooted("/xdg"), "/home/u"}, rooted("/xdg/korrimand")},
      {"relative XDG_DATA_HOME is ignored", {program, false, std::nullopt, "xdg", "/home/u"},
       "/home/u/.local/share/korrimand"},
      {"HOME", {program, false, std::nullopt, std::nullopt, "/home/u"}, "/home/u/.local/share/korrimand"},
      {"program folder", {program, false, std::nullopt, std::nullopt, std::nullopt}, program},
      {"nothing known", {std::nullopt, false, std::nullopt, std::nullopt, std::nullopt}, "."},
  };
  for (const auto& [name, inputs, expected] : cases) EXPECT_EQ(choose_data_dir(inputs), expected) << name;
}

}  // namespace
}  // namespace korrimand
