// A user name outside the ANSI code page is common (C:\Users\Zoë), so the data folder, the files in
// it and the messages that name them must reach the folder Windows means. Every expectation is put
// through the W functions, never through the conversion the program itself uses.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/utf8_path.h"
#include "deck/portable_deck.h"
#include "home/data_dir.h"
#include "platform/win32/wide_text.h"
#include "profile/profiles_folder.h"
#include "profile/settings.h"
#include "profile/starters.h"
#include "snapshot/compiled_profiles.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

// Checks that the data folder, settings, starter profiles and deck files land in, and are named
// by, a folder whose name holds characters beyond ASCII. A fixture points APPDATA at such a folder
// inside a scratch directory before each test and puts the earlier value back after it, so
// data_dir and profiles_dir resolve there. Small helpers test, read, create and list files by
// UTF-16 path, and each test compares what the program wrote or reported against what those
// helpers find.
bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Gives the whole file as bytes, or nullopt when it cannot be opened or the read comes up short; a
// nullopt then fails any EXPECT_EQ against a string.
std::optional<std::string> read_wide(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  const BOOL done = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  if (!done || read != bytes.size()) return std::nullopt;
  return bytes;
}

// CREATE_NEW fails on an existing file, so a test never replaces a file the program already put
// there.
bool write_wide(const std::wstring& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return done && written == bytes.size();
}

// Sorted, without the . and .. entries, so it compares equal to a sorted list of expected names; a
// folder that cannot be searched gives an empty list.
std::vector<std::wstring> names_in(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// APPDATA names a folder whose name holds a Latin letter beyond ASCII, CJK and an emoji (a
// surrogate pair in UTF-16), as %APPDATA% does for such a user.
class NonAsciiDataDir : public testing::Test {
 protected:
  // APPDATA is saved before it is replaced, so TearDown can restore it; the folder is created here
  // and handed over as UTF-8.
  void SetUp() override {
    appdata_ = test::environment("APPDATA");
    roaming_ = scratch_.path().wstring() + L"\\Zo\u00EB \u65E5\u672C \U0001F39B";
    ASSERT_TRUE(CreateDirectoryW(roaming_.c_str(), nullptr));
    test::set_environment("APPDATA", platform::to_utf8(roaming_));
  }
  // Runs even after a failed test, so later tests see the session's own APPDATA.
  void TearDown() override { test::set_environment("APPDATA", appdata_); }

  [[nodiscard]] std::wstring data_folder() const { return roaming_ + L"\\Korrimand"; }
  [[nodiscard]] std::wstring profiles_folder() const { return data_folder() + L"\\profiles"; }

  test::ScratchDir scratch_;
  std::optional<std::string> appdata_;
  std::wstring roaming_;
};

// data_dir must both name the folder and create it, since is_folder checks the disk.
TEST_F(NonAsciiDataDir, DataFolderFilesAndMessagesNameTheSameFolder) {
  const auto folder = data_dir();
  EXPECT_EQ(folder.wstring(), data_folder());
  EXPECT_TRUE(is_folder(data_folder()));

  Settings settings;
  settings.bar = {Reading::gpu, Reading::temp, Reading::battery, Reading::uptime};
  ASSERT_TRUE(save_settings(settings));
  // The saved file must hold the settings' JSON plus a trailing newline, read back by UTF-16 path.
  EXPECT_EQ(read_wide(data_folder() + L"\\device.json"), *settings_to_json(settings) + "\n");
  EXPECT_EQ(load_settings(), settings);

  const auto missing = load_profiles(folder / "absent");
  ASSERT_FALSE(missing);
  // The message must carry the folder's name converted from UTF-16, not a mangled form of it.
  EXPECT_EQ(missing.error().message, "reading profiles directory " + platform::to_utf8(data_folder() + L"\\absent"));
}

TEST_F(NonAsciiDataDir, StarterProfilesAreWrittenThereAndCompileWithAPictureOfANonAsciiName) {
  const auto profiles = profiles_dir();
  EXPECT_EQ(profiles.wstring(), profiles_folder());
  // Four starters are expected; the folder must then hold the sample backdrop and one .json per
  // starter, nothing more.
  EXPECT_EQ(provision_starter_profiles(profiles), 4);
  EXPECT_TRUE(restore_sample_backdrop(profiles));
  std::vector<std::wstring> expected = {platform::to_wide(sample_backdrop_name)};
  for (const auto& starter : starter_profiles()) expected.push_back(platform::to_wide(starter.name) + L".json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(profiles_folder()), expected);

  // A profile of the user's own, named and pictured outside ASCII, put there as Windows names it.
  const std::wstring picture = profiles_folder() + L"\\Zo\u00EB \U0001F39B.png";
  // The fail-if-exists flag makes sure the picture is a new file, not one left over.
  ASSERT_TRUE(CopyFileW((profiles_folder() + L"\\vever_bg.png").c_str(), picture.c_str(), TRUE));
  // The JSON spells the name and the picture with escapes, a surrogate pair for the emoji, so
  // loading must decode them to the same name the file has on disk.
  ASSERT_TRUE(write_wide(profiles_folder() + L"\\Zo\u00EB.json",
                         R"({"name": "Zo\u00eb", "pages": [[{"label": "ZOE", "icon": "Zo\u00eb \ud83c\udf9b.png"}]]})"));

  const auto compiled = load_and_compile(false);
  ASSERT_TRUE(compiled) << compiled.error().render();
  std::vector<std::string> names;
  for (const auto& profile : compiled->profiles) names.push_back(profile.name);
  // The profile name from the JSON, as UTF-8, alongside every starter's name.
  std::vector<std::string> expected_names = {"Zo\xC3\xAB"};
  for (const auto& starter : starter_profiles()) expected_names.emplace_back(starter.name);
  std::sort(names.begin(), names.end());
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(names, expected_names);
}

TEST_F(NonAsciiDataDir, DeckFilesTravelThroughNonAsciiPathsAsTyped) {
  ASSERT_EQ(provision_starter_profiles(profiles_dir()), 4);
  // What the command line hands over: the UTF-16 the user typed, as UTF-8.
  const std::wstring deck_file = roaming_ + L"\\\u65E5\u672C.deck";
  const std::string typed = platform::to_utf8(deck_file);
  ASSERT_TRUE(export_deck(profiles_dir(), {}, "code", path_from_utf8(typed), false));
  ASSERT_TRUE(read_wide(deck_file));
  // Deleting code.json lets the import below write it afresh.
  ASSERT_TRUE(DeleteFileW((profiles_folder() + L"\\code.json").c_str()));

  const auto imported = import_deck(profiles_dir(), {}, path_from_utf8(typed), false);
  ASSERT_TRUE(imported) << imported.error().render();
  EXPECT_TRUE(read_wide(profiles_folder() + L"\\code.json"));
  // code.json now exists again, so a second import must be refused with a message naming the
  // folder in UTF-8.
  const auto again = import_deck(profiles_dir(), {}, path_from_utf8(typed), false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, platform::to_utf8(profiles_folder()) +
                                       " already has a profile called code. Re-run with --force to replace it.");
}

}  // namespace
}  // namespace korrimand
