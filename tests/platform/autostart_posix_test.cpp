/*
 * Tests the POSIX log-in entry, a desktop file under the XDG config directory, through
 * `write_autostart`, `read_autostart` and `remove_autostart`. Each test points XDG_CONFIG_HOME, or
 * HOME, at a scratch directory, so the user's real entry is never touched. The tests cover the
 * exact file written, the escaping of the command on the Exec line and its reversal on reading,
 * how a hand-written file is parsed, and the errors for bad commands or a missing home.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_variable.h"
#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

class AutostartEntry : public testing::Test {
 protected:
  std::filesystem::path entry() const { return config.path() / "autostart" / "korrimand.desktop"; }

  // `config` must be declared before `config_home`, because `config_home`'s initializer reads
  // `config.path()` and members are constructed in declaration order.
  test::ScratchDir config;
  test::ScopedVariable config_home{"XDG_CONFIG_HOME", config.path().string()};
};

TEST_F(AutostartEntry, AMissingEntryReadsAsNothingAndRemovesQuietly) {
  EXPECT_EQ(read_autostart(), std::nullopt);
  EXPECT_TRUE(remove_autostart());
  // Removing an entry that is not there succeeds without creating the autostart directory.
  EXPECT_FALSE(std::filesystem::exists(config.path() / "autostart"));
}

TEST_F(AutostartEntry, TheWholeEntryIsWrittenWithTheCommand) {
  ASSERT_TRUE(write_autostart("\"/usr/bin/korrimand\" run"));
  EXPECT_EQ(config.read("autostart/korrimand.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Korrimand\n"
            "Exec=\"/usr/bin/korrimand\" run\n"
            "X-GNOME-Autostart-enabled=true\n");
}

TEST_F(AutostartEntry, CommandsComeBackExactlyAsWritten) {
  struct Case {
    std::string command;
    // In the C++ literals, the backslash case has two backslashes in the command and four on the
    // Exec line.
    std::string exec_line;  // as the desktop reads it: "\" and "%" doubled
  };
  const Case cases[] = {
      {"\"/usr/bin/korrimand\" run", "Exec=\"/usr/bin/korrimand\" run"},
      {"\"/home/ana/My Apps/korrimand\" run", "Exec=\"/home/ana/My Apps/korrimand\" run"},
      {"\"/opt/100%/korrimand\" run", "Exec=\"/opt/100%%/korrimand\" run"},
      {"\"/opt/a\\\\b/korrimand\" run", "Exec=\"/opt/a\\\\\\\\b/korrimand\" run"},
      {"\"/opt/käse/korrimand\" run", "Exec=\"/opt/käse/korrimand\" run"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file, and the read must undo the escaping exactly.
    ASSERT_TRUE(write_autostart(c.command)) << c.command;
    // Wrapping the line in newlines ensures the whole Exec line matches, not just a substring of
    // it.
    EXPECT_NE(config.read("autostart/korrimand.desktop").find("\n" + c.exec_line + "\n"), std::string::npos)
        << c.command;
    EXPECT_EQ(read_autostart(), c.command);
  }
}

TEST_F(AutostartEntry, RemovingDeletesTheEntry) {
  ASSERT_TRUE(write_autostart("\"/usr/bin/korrimand\" run"));
  ASSERT_TRUE(std::filesystem::exists(entry()));
  EXPECT_TRUE(remove_autostart());
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_EQ(read_autostart(), std::nullopt);
  EXPECT_TRUE(remove_autostart());
}

TEST_F(AutostartEntry, OnlyTheDesktopEntrysExecCounts) {
  struct Case {
    std::string file;
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nName=Korrimand\nExec = /usr/bin/korrimand run\n", "/usr/bin/korrimand run"},
      {"[Desktop Entry]\r\nExec=/usr/bin/korrimand run\r\n", "/usr/bin/korrimand run"},
      {"[Desktop Action Quit]\nExec=/usr/bin/other\n[Desktop Entry]\nExec=korrimand run\n", "korrimand run"},
      {"[Desktop Entry]\nName=Korrimand\n[Desktop Action Quit]\nExec=/usr/bin/other\n", std::nullopt},
      {"[Desktop Entry]\nTryExec=/usr/bin/korrimand\nName=Korrimand\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    config.write("autostart/korrimand.desktop", c.file);
    EXPECT_EQ(read_autostart(), c.command) << c.file;
  }
}

TEST_F(AutostartEntry, ALineBreakInTheCommandIsRefused) {
  // A newline would start a new key line in the desktop file, so the command is refused before
  // anything is written.
  const auto written = write_autostart("\"/usr/bin/korrimand\" run\nExec=/bin/false");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().render(), "the log-in command holds a control character");
  EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST(AutostartPlace, WithoutAnAbsoluteConfigHomeTheEntryIsUnderHome) {
  test::ScratchDir home;
  test::ScopedVariable home_variable("HOME", home.path().string());
  // XDG_CONFIG_HOME is tried both unset and as a relative path. Each time the entry must land
  // under HOME/.config.
  for (const std::optional<std::string>& config_home : {std::optional<std::string>{}, std::optional<std::string>{"relative"}}) {
    test::ScopedVariable config_variable("XDG_CONFIG_HOME", config_home);
    ASSERT_TRUE(write_autostart("korrimand run"));
    EXPECT_NE(home.read(".config/autostart/korrimand.desktop").find("\nExec=korrimand run\n"), std::string::npos);
    EXPECT_EQ(read_autostart(), "korrimand run");
    ASSERT_TRUE(remove_autostart());
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/autostart/korrimand.desktop"));
  }
}

TEST(AutostartPlace, WithoutConfigHomeOrHomeNothingCanBeWritten) {
  // Both variables are cleared for the test. Writing then fails with a message naming them, and
  // reading finds nothing.
  test::ScopedVariable home_variable("HOME", std::nullopt);
  test::ScopedVariable config_variable("XDG_CONFIG_HOME", std::nullopt);
  const auto written = write_autostart("korrimand run");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().render(), "writing the log-in entry: neither XDG_CONFIG_HOME nor HOME is set");
  EXPECT_EQ(read_autostart(), std::nullopt);
}

}  // namespace
}  // namespace korrimand::platform
