#pragma once
// What the stage's and the rail's tests share: a Studio opened over a scratch data folder and
// profiles folder that hold a few small hand-written profiles, and ways to see where tiles went.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "profile/profile.h"
#include "studio/studio_app.h"
#include "studio/studio_start.h"
#include "support/scratch_dir.h"

namespace korrimand::studio::edits_test {

/// A profile of `pages` full 4x3 pages whose tiles are labelled "P{page}T{tile}" (both from 1).
inline Profile profile_labelled_by_place(std::string name, std::size_t pages) {
  Profile profile;
  profile.name = std::move(name);
  for (std::size_t page = 0; page < pages; ++page) {
    profile.pages.emplace_back(12);
    for (std::size_t tile = 0; tile < 12; ++tile) profile.pages.back()[tile].label = fmt::format("P{}T{}", page + 1, tile + 1);
  }
  return profile;
}

/// A page of the 4x3 grid in JSON: `labelled` tiles labelled "p{page}t{tile}" (both from 1), then
/// empty tiles, `tiles` in all.
inline std::string page_json(int page, int labelled, int tiles = 12) {
  std::string text = "[";
  for (int tile = 1; tile <= tiles; ++tile) {
    if (tile > 1) text += ", ";
    text += tile <= labelled ? fmt::format(R"({{"label": "p{}t{}"}})", page, tile) : std::string("{}");
  }
  return text + "]";
}

/// A profile file's text; `extra` holds further keys, each followed by a comma.
inline std::string profile_json(std::string_view name, const std::vector<std::string>& pages,
                                std::string_view extra = "") {
  std::string joined;
  for (const auto& page : pages) joined += (joined.empty() ? "" : ", ") + page;
  return fmt::format(R"({{"name": "{}", {} "pages": [{}]}})", name, extra, joined);
}

/// Every page's tile labels, page by page.
inline std::vector<std::vector<std::string>> labels_of(const Profile& profile) {
  std::vector<std::vector<std::string>> pages;
  for (const auto& page : profile.pages) {
    auto& labels = pages.emplace_back();
    for (const auto& tile : page) labels.push_back(tile.label);
  }
  return pages;
}

/// The names of the profiles, in rail order.
inline std::vector<std::string> names_of(const std::vector<Profile>& profiles) {
  std::vector<std::string> names;
  for (const auto& profile : profiles) names.push_back(profile.name);
  return names;
}

/// The selection as profile, page and tile, which GoogleTest prints readably.
inline std::array<std::size_t, 3> selection_of(const StudioApp& app) {
  return {app.selection.profile, app.selection.page, app.selection.tile};
}

/// A scratch folder with "data" (device.json) and "profiles" inside.
class StudioFolders {
 public:
  [[nodiscard]] std::filesystem::path data() const { return scratch_.path() / "data"; }
  [[nodiscard]] std::filesystem::path profiles() const { return scratch_.path() / "profiles"; }
  [[nodiscard]] const test::ScratchDir& scratch() const { return scratch_; }

  void write_profile(std::string_view file, std::string_view text) const {
    scratch_.write(std::filesystem::path("profiles") / file, text);
  }
  void write_grid(int cols, int rows) const {
    scratch_.write("data/device.json", fmt::format(R"({{"grid": {{"cols": {}, "rows": {}}}}})", cols, rows));
  }
  [[nodiscard]] StudioApp open() const { return open_studio(data(), profiles()); }

 private:
  test::ScratchDir scratch_;
};

/// A Studio opened by `open` over the scratch folders, and the checks every edit shares.
class EditsTest : public ::testing::Test {
 protected:
  explicit EditsTest(StudioApp (*open)(const StudioFolders&)) : app(open(folders)) {}

  void expect_status(StatusKind kind, const std::string& text) const {
    EXPECT_EQ(app.status.kind, kind) << app.status.text;
    EXPECT_EQ(app.status.text, text);
  }
  /// Nothing recorded, nothing changed, nothing to save.
  void expect_untouched(const std::vector<Profile>& before) const {
    EXPECT_EQ(app.profiles, before);
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_FALSE(app.unsaved);
  }
  /// One undo step under the label the edit showed as its ok message, and the document unsaved.
  void expect_one_step(const std::string& label) const {
    expect_status(StatusKind::ok, label);
    ASSERT_EQ(app.undo_stack.size(), 1u);
    EXPECT_EQ(app.undo_stack.back().label, label);
    EXPECT_TRUE(app.unsaved);
  }

  StudioFolders folders;
  StudioApp app;
};

}  // namespace korrimand::studio::edits_test
