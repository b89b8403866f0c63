// A data folder that is full or read-only (a small tmpfs of the test's own, which needs root): the
// verbs fail with the system's reason and leave what was there.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdio>
#include <map>

#include "support/process.h"
#include "support/run_korrimand.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// Folders of one run: APPDATA (the data folder is its "Korrimand") and the working folder.
struct DiskRun {
  fs::path appdata;
  fs::path work() const { return appdata / "work"; }
  fs::path data() const { return appdata / "Korrimand"; }
  test::RunResult run(const std::vector<std::string>& args) const { return test::run_korrimand(appdata, work(), args); }
};

// A tmpfs of `size` mounted on `folder` while the object lives; not mounted when the machine does
// not let the test mount.
class SmallDisk {
 public:
  SmallDisk(fs::path folder, const std::string& size) : path_(std::move(folder)) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] bool make_read_only() const {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Takes every free byte left.
  void fill() const {
    std::FILE* filler = std::fopen((path_ / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    std::FILE* crumbs = std::fopen((path_ / "crumbs").c_str(), "wb");
    if (crumbs != nullptr) {
      while (std::fputc('x', crumbs) != EOF && std::fflush(crumbs) == 0) {
      }
      std::fclose(crumbs);
    }
  }

 private:
  fs::path path_;
  bool mounted_ = false;
};

// The files of the data folder with their content.
std::map<std::string, std::string> data_files(const fs::path& data) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), data).string()] = test::slurp(entry.path()).value_or("");
  }
  return files;
}

struct RefusedWrite {
  const char* name;
  bool read_only;  ///< else full
  std::vector<std::string> args;
  const char* reason;
};

class UnwritableDataFolder : public testing::TestWithParam<RefusedWrite> {};

TEST_P(UnwritableDataFolder, VerbsFailWithTheReasonAndLoseNothing) {
  const auto& row = GetParam();
  test::ScratchDir appdata;
  const DiskRun run{appdata.path()};
  const SmallDisk disk(run.data(), "512k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  fs::create_directories(run.work());
  ASSERT_EQ(run.run({"version"}).exit_code, 0);  // the starter profiles
  test::spit(run.data() / "deck-brightness.txt", "70");
  auto before = data_files(run.data());
  ASSERT_GT(before.size(), 3u);
  if (row.read_only) {
    ASSERT_TRUE(disk.make_read_only());
  } else {
    disk.fill();
  }

  const auto refused = run.run(row.args);
  EXPECT_EQ(refused.exit_code, 1);
  std::string output;
  for (const auto& line : refused.lines) output += line + "\n";
  EXPECT_NE(output.find(row.reason), std::string::npos) << output;
  auto after = data_files(run.data());
  for (const char* room_takers : {"deck.log", "filler", "crumbs"}) {  // the log takes what room there is
    after.erase(room_takers);
    before.erase(room_takers);
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, UnwritableDataFolder,
    testing::Values(RefusedWrite{"full_brightness", false, {"brightness", "40"}, "No space left on device"},
                    RefusedWrite{"full_init", false, {"init", "--force"}, "No space left on device"},
                    RefusedWrite{"read_only_brightness", true, {"brightness", "40"}, "Read-only file system"},
                    RefusedWrite{"read_only_init", true, {"init", "--force"}, "Read-only file system"}),
    [](const testing::TestParamInfo<RefusedWrite>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace korrimand
