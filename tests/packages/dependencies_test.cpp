/*
 * Covers version handling for package dependencies. parse_version reads major.minor.patch text,
 * and missing_dependencies checks each needed entry against the installed packages and lists the
 * unmet ones in order. missing_report turns that list into the lines shown to the user.
 */
#include "packages/dependencies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korrimand {
namespace {

TEST(ParseVersion, ReadsThreePartsOfZeroTo255) {
  struct Case {
    std::string_view text;
    std::optional<Version> expected;
  };
  // Blanks around the text are trimmed and leading zeros are accepted. There must be exactly three
  // parts, none empty, each 0 to 255 and made of digits only.
  const std::vector<Case> cases{
      {"0.2.1", Version{0, 2, 1}},
      {"  1.10.255 \n", Version{1, 10, 255}},
      {"007.0.0", Version{7, 0, 0}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.256.0", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {"1.-2.3", std::nullopt},
      {"1.2.3a", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.expected) << c.text;
  // 9 < 10, so 0.9.0 sorts first; comparing the text would put it after 0.10.0.
  EXPECT_LT(*parse_version("0.9.0"), *parse_version("0.10.0")) << "parts compare as numbers";
}

TEST(MissingDependencies, NeedsAnEnabledPackageAtTheVersionOrLater) {
  const std::vector<InstalledPackage> installed{
      {"com.example.lights", "1.4.0", true},
      {"com.example.off", "2.0.0", false},
      {"com.example.odd", "new", true},
  };
  // A missing or empty version asks for any version. 1.4.0 meets 1.3.9 and 1.4.0 but not 1.4.1. A
  // switched-off package counts as absent, and an unreadable installed version meets only a need
  // with no version.
  const std::vector<Dependency> needed{
      {"com.example.lights", std::nullopt},
      {"com.example.lights", ""},
      {"com.example.lights", "1.3.9"},
      {"com.example.lights", "1.4.0"},
      {"com.example.lights", "1.4.1"},
      {"com.example.off", std::nullopt},
      {"com.example.odd", std::nullopt},
      {"com.example.odd", "1.0.0"},
      {"com.example.none", "1.0.0"},
  };
  // Each entry holds the id, the version needed (empty for any) and the version found. The found
  // version is nullopt when the package is absent or switched off, even though the disabled one is
  // installed at 2.0.0.
  EXPECT_THAT(missing_dependencies(needed, installed),
              ::testing::ElementsAre(MissingDependency{"com.example.lights", "1.4.1", "1.4.0"},
                                     MissingDependency{"com.example.off", "", std::nullopt},
                                     MissingDependency{"com.example.odd", "1.0.0", "new"},
                                     MissingDependency{"com.example.none", "1.0.0", std::nullopt}));
}

TEST(MissingReport, HeadsCountsAndClosesOrSaysNothing) {
  // No missing dependencies means no lines at all, not even the heading.
  EXPECT_TRUE(missing_report({}).empty());
  const std::vector<MissingDependency> missing{{"com.example.lights", "1.4.1", "1.4.0"},
                                               {"com.example.weather", "", std::nullopt}};
  EXPECT_THAT(missing_report(missing),
              ::testing::ElementsAre("2 thing(s) it needs are not here:",
                                     "  com.example.lights is 1.4.0 and 1.4.1 is needed",
                                     "  com.example.weather is not installed or is switched off",
                                     "what it does without them still works; the rest says so when pressed"));
}

}  // namespace
}  // namespace korrimand
