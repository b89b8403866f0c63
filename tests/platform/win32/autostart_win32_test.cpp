// Start with Windows: the Run value "Korrimand" in the registry of the test's Wine prefix. Whatever
// the prefix held before is put back afterwards, as Wine runs the Run values when it starts.

#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value as the registry holds it: its type and its bytes, terminating NUL included.
struct RawValue {
  DWORD type = 0;
  std::wstring data;  // every unit stored
};

std::optional<RawValue> raw_value() {
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, run_key, L"Korrimand", RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring data(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, run_key, L"Korrimand", RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(size / sizeof(wchar_t));
  return RawValue{type, data};
}

class RunValue : public testing::Test {
 protected:
  void SetUp() override {
    before_ = read_autostart();
    ASSERT_TRUE(remove_autostart());
  }
  void TearDown() override {
    if (before_) EXPECT_TRUE(write_autostart(*before_));
    else EXPECT_TRUE(remove_autostart());
  }

 private:
  std::optional<std::string> before_;
};

TEST(AutostartLabel, IsWindowsOwnName) { EXPECT_EQ(autostart_label(), "Start with Windows"); }

TEST_F(RunValue, AMissingValueReadsAsNothingAndRemovesQuietly) {
  EXPECT_EQ(read_autostart(), std::nullopt);
  EXPECT_TRUE(remove_autostart());
  EXPECT_TRUE(remove_autostart());
}

TEST_F(RunValue, CommandsGoInAsTerminatedTextAndComeBackExactly) {
  const std::string cases[] = {
      "\"C:\\Program Files\\Korrimand\\korrimand.exe\" run",
      "\"C:\\Users\\Zoë\\Käse & Co\\korrimand.exe\" run",
      "\"C:\\ツール\\korrimand.exe\" run",
      "\"C:\\𝄞\\korrimand.exe\" run",  // outside the BMP: a surrogate pair in the registry
      "\"C:\\korrimand.exe\" RUN",
  };
  for (const auto& command : cases) {
    ASSERT_TRUE(write_autostart(command)) << command;
    const auto raw = raw_value();
    ASSERT_TRUE(raw) << command;
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ)) << command;
    EXPECT_EQ(raw->data, to_wide(command) + L'\0') << command;
    EXPECT_EQ(read_autostart(), command);
  }
}

TEST_F(RunValue, RemovingDeletesTheValue) {
  ASSERT_TRUE(write_autostart("\"C:\\korrimand.exe\" run"));
  ASSERT_TRUE(raw_value());
  EXPECT_TRUE(remove_autostart());
  EXPECT_EQ(raw_value(), std::nullopt);
  EXPECT_EQ(read_autostart(), std::nullopt);
}

// The value is read into 2048 bytes: 1023 units and the NUL fit, one more does not.
TEST_F(RunValue, AValueLongerThanTheReadBufferReadsAsNothing) {
  struct Case {
    std::size_t units;
    bool reads;
  };
  for (const Case c : {Case{1023, true}, Case{1024, false}, Case{1500, false}}) {
    const std::string command(c.units, 'k');
    ASSERT_TRUE(write_autostart(command)) << c.units;
    if (c.reads) EXPECT_EQ(read_autostart(), command) << c.units;
    else EXPECT_EQ(read_autostart(), std::nullopt) << c.units;
  }
}

TEST_F(RunValue, AValueOfAnotherTypeIsNoCommand) {
  const DWORD number = 1;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, run_key, L"Korrimand", REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS);
  EXPECT_EQ(read_autostart(), std::nullopt);
  EXPECT_TRUE(remove_autostart());
}

}  // namespace
}  // namespace korrimand::platform
