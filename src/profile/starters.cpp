/*
 * Writes the starter profiles and the sample backdrop into a profiles folder from text carried in
 * the program's assets. At first run provision_starter_profiles writes all four, but only when the
 * folder holds no profile file, and it skips any file it cannot write. init_starter_profiles
 * writes the missing ones, or every one with force, and stops at the first failure with a wrapped
 * error. restore_sample_backdrop is separate and writes the picture only when nothing of its name
 * is there.
 */
#include "profile/starters.h"

#include <system_error>

#include "base/utf8_path.h"
#include "home/log.h"
#include "platform/system.h"
#include "platform/files.h"
#include "profile/assets.h"
#include "profile/library.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// A folder that cannot be listed counts as holding none, so the starters are written.
bool holds_a_profile_file(const fs::path& folder) {
  // The error_code form keeps a missing or unlistable folder from throwing. The loop stops as soon
  // as listing or stepping fails, and the function then returns false.
  std::error_code error;
  for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    // Only the exact lower-case extension counts: "x.JSON" is not a profile, nor is the tile library.
    if (it->path().extension() == ".json" && it->path().filename() != library_file_name) return true;
  }
  return false;
}

fs::path starter_path(const fs::path& profiles, const StarterProfile& starter) {
  // For example, the starter "chrome" becomes <profiles>/chrome.json.
  return profiles / path_from_utf8(fmt::format("{}.json", starter.name));
}

}  // namespace

std::array<StarterProfile, 4> starter_profiles() {
  return {{
      {"default", assets::starter_default_json()},
      {"chrome", assets::starter_chrome_json()},
      {"code", assets::starter_code_json()},
      {"outlook", assets::starter_outlook_json()},
  }};
}

std::string_view sample_backdrop() { return assets::vever_bg_png(); }

int provision_starter_profiles(const fs::path& profiles) {
  // The error is ignored here, so the returned count only reflects the writes that succeed.
  std::error_code ignored;
  fs::create_directories(profiles, ignored);
  if (holds_a_profile_file(profiles)) return 0;
  int written = 0;
  for (const auto& starter : starter_profiles()) {
    if (platform::replace_file(starter_path(profiles, starter), starter.text)) ++written;
  }
  return written;
}

bool restore_sample_backdrop(const fs::path& profiles) {
  const fs::path target = profiles / sample_backdrop_name;
  std::error_code error;
  // symlink_status looks at a link itself, so a link that points to nothing still counts as
  // present and is left alone.
  const bool present = fs::exists(fs::symlink_status(target, error));
  if (present) return false;
  fs::create_directories(profiles, error);
  return platform::replace_file(target, sample_backdrop()).has_value();
}

Status init_starter_profiles(const fs::path& profiles, bool force) {
  std::error_code error;
  fs::create_directories(profiles, error);
  if (error) return fail(wrap(make_error("{}", error.message()), fmt::format("creating {}", utf8_of(profiles))));
  int existed = 0;
  int written = 0;
  for (const auto& starter : starter_profiles()) {
    const fs::path file = starter_path(profiles, starter);
    // This is the same presence test as for the backdrop: anything already at the path, even a
    // broken link, counts as existing unless force is set.
    if (!force && fs::exists(fs::symlink_status(file, error))) {
      ++existed;
      continue;
    }
    if (auto status = platform::replace_file(file, starter.text); !status) {
      return fail(wrap(std::move(status.error()), fmt::format("writing {}", utf8_of(file))));
    }
    log_line(fmt::format("wrote {}", utf8_of(file)));
    ++written;
  }
  if (existed > 0) {
    log_line(fmt::format("{} profile(s) already existed; `{} init --force` overwrites them", existed,
                         platform::command_name()));
  }
  if (written > 0) log_line(fmt::format("edit them, then run: {} sync", platform::command_name()));
  return {};
}

}  // namespace korrimand
