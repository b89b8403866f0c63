// Files the program reads that are not what they claim: a FIFO (which would hold an open until a
// writer came), a link to /dev/zero (which never ends), a folder, or a file longer than what it is
// for. Every reader answers at once, as for an unreadable file: a default, or its own words around
// "not a regular file", "larger than N bytes" or the system's words for a folder.

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "actions/timers.h"
#include "actions/toggles.h"
#include "actions/tsv.h"
#include "base/utf8_path.h"
#include "calendar/feed.h"
#include "deck/portable_deck.h"
#include "firmware/flash.h"
#include "home/device_record.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "link/sync.h"
#include "packages/manifest.h"
#include "picture/image.h"
#include "profile/library.h"
#include "profile/profiles_folder.h"
#include "profile/settings.h"
#include "selftest/factory.h"
#include "support/built_paths.h"
#include "support/os_words.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "usage/oracle.h"
#include "usage/usage_log.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The four things planted in place of a file; the test crosses each with every reader.
enum class Kind { fifo, zero_link, folder, oversized };

// Used in test names and trace labels. The final return is only reached for a value outside the
// four kinds.
const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::fifo: return "fifo";
    case Kind::zero_link: return "zero_link";
    case Kind::folder: return "folder";
    case Kind::oversized: return "oversized";
  }
  return "";
}

// Puts a thing of `kind` at `path`; an oversized file is sparse, so its size costs nothing.
void plant(Kind kind, const fs::path& path, std::uint64_t limit) {
  // Parent folders are made so readers whose file sits under "profiles" can be planted.
  fs::create_directories(path.parent_path());
  // Clears anything already there, such as a folder or pipe from an earlier plant at the same
  // path, since the create calls below fail on an existing path.
  fs::remove_all(path);
  switch (kind) {
    // A failed `mkfifo` stops this function at once; the caller's test goes on, but it has already
    // failed.
    case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Kind::zero_link: fs::create_symlink("/dev/zero", path); break;
    case Kind::folder: fs::create_directory(path); break;
    case Kind::oversized:
      test::spit(path, "");
      // One byte over the reader's limit; for the device record's 4096 this gives 4097 bytes.
      // `limit` is used by no other kind.
      fs::resize_file(path, limit + 1);
      break;
  }
}

// The reason each reader is expected to give. The words for a folder come from a helper, because
// the system's wording varies.
std::string why(Kind kind, std::uint64_t limit) {
  if (kind == Kind::oversized) return fmt::format("larger than {} bytes", limit);
  return kind == Kind::folder ? test::folder_in_the_way_words() : std::string("not a regular file");
}

// `limit` is used twice: to size the oversized file and to write the expected "larger than N
// bytes".
struct Reader {
  const char* name;
  const char* file;  ///< the file it reads, in the test's data folder
  std::uint64_t limit;
  /// Runs the reader against the data folder and says what came of it.
  std::function<std::string(const fs::path& data)> read;
  /// What should come of it, given the path and the reason.
  std::function<std::string(const fs::path& file, const std::string& reason)> expected;
};

// Reduces a status to "fine" or its rendered error, so every reader yields a string to compare.
std::string said(const Status& status) { return status ? std::string("fine") : status.error().render(); }
template <typename T>
std::string said(const Result<T>& result) {
  return result ? std::string("fine") : result.error().render();
}

// For readers that fall back to a default whatever was planted; both the path and the reason are
// ignored.
auto constant(std::string text) {
  return [text](const fs::path&, const std::string&) { return text; };
}
// The usual error shape: "reading <path>: <reason>", with the path in UTF-8.
auto reading(const fs::path& file, const std::string& reason) { return fmt::format("reading {}: {}", utf8_of(file), reason); }

// A function-local static, so the indices stored in `all_cases` and used by the name generator
// point at the same readers.
const std::vector<Reader>& readers() {
  static const std::vector<Reader> all{
      {"brightness", "deck-brightness.txt", setting_file_limit,
       [](const fs::path& data) {
         // A bad file must leave brightness at its default, 0.
         load_one_value_settings(data);
         return std::to_string(brightness());
       },
       constant("0")},
      {"hold_mark", "deck-holdhint.txt", setting_file_limit,
       [](const fs::path& data) {
         load_one_value_settings(data);
         return std::string(hold_mark() ? "on" : "off");
       },
       constant("on")},
      {"notify", "deck-notify.txt", setting_file_limit,
       [](const fs::path& data) {
         // The notification file is reloaded before the other settings; both must fall back to on
         // and 2 seconds.
         reload_notifications(data);
         load_one_value_settings(data);
         return fmt::format("{} {}", notifications().on, notifications().seconds);
       },
       constant("true 2")},
      {"usage_switch", "deck-usage.txt", setting_file_limit,
       [](const fs::path& data) {
         load_one_value_settings(data);
         // The usage switch file is the bad one, so usage stays off; recording must still return
         // at once rather than block.
         usage::record_usage(data, "1\tapp\tx");
         return std::string(usage_log_on() ? "on" : "off");
       },
       constant("off")},
      {"toggles", "deck-toggles.tsv", actions::state_file_limit,
       [](const fs::path& data) {
         return std::to_string(actions::load_toggles(data).states.size());
       },
       constant("0")},
      {"timers", "deck-timers.tsv", actions::state_file_limit,
       [](const fs::path& data) {
         // An unknown timer is read from empty state, so "watch" has 0 accumulated.
         return std::to_string(actions::timer_state(actions::load_timers(data), "watch").accumulated);
       },
       constant("0")},
      {"usage_record", "deck-usage.tsv", usage::usage_log_read_limit,
       [](const fs::path& data) {
         // The switch is turned on first, so the recorder actually reaches the planted usage log.
         test::spit(data / "deck-usage.txt", "1");
         usage::record_usage(data, "1\tapp\tx");
         return std::string("recorded");
       },
       constant("recorded")},
      {"oracle", "deck-usage.tsv", usage::usage_log_read_limit,
       [](const fs::path& data) {
         // A bad usage log gives no suggestion rather than an error.
         return std::string(usage::suggest_from_file(data, Profile{.name = "work"}, std::nullopt, 0) ? "a suggestion"
                                                                                                       : "none");
       },
       constant("none")},
      {"device_record", "deck-device.txt", 4096,
       [](const fs::path& data) { return std::string(read_device_record(data) ? "a record" : "none"); },
       constant("none")},
      {"sync_cache", "deck-sync.json", 16 * 1024 * 1024,
       [](const fs::path& data) { return std::to_string(link::load_sync_cache(data).size()); }, constant("0")},
      {"device_settings", "device.json", 64 * 1024,
       [](const fs::path& data) { return std::string(load_settings(data) == Settings{} ? "default" : "read"); },
       constant("default")},
      {"calendar_address", "deck-calendar.txt", calendar::address_file_limit,
       [](const fs::path& data) {
         const auto address = calendar::read_calendar_address(data);
         // The outer result must succeed and the inner value be present before the address is
         // used; otherwise the answer is "none".
         return address && *address ? **address : std::string("none");
       },
       constant("none")},
      {"factory_log", "factory-log.csv", 64 * 1024 * 1024,
       [](const fs::path& data) { return std::to_string(next_unit_id(data / "factory-log.csv")); }, constant("1")},
      {"manifest", "hello.korrimand", max_manifest_bytes,
       [](const fs::path& data) { return said(load_manifest(data / "hello.korrimand")); },
       [](const fs::path& file, const std::string& reason) {
         // For an oversized file the manifest reader adds its own clause after the size.
         if (reason.starts_with("larger")) {
           return fmt::format("reading {}: larger than {} bytes, which no package manifest is", utf8_of(file),
                              max_manifest_bytes);
         }
         return reading(file, reason);
       }},
      {"profile", "profiles/default.json", 16 * 1024 * 1024,
       [](const fs::path& data) { return said(load_profiles(data / "profiles")); }, reading},
      {"library", "profiles/library.json", 16 * 1024 * 1024,
       [](const fs::path& data) { return said(load_library(data / "profiles")); },
       [](const fs::path&, const std::string& reason) { return reason; }},
      {"picture", "cat.png", max_picture_file_bytes,
       [](const fs::path& data) { return said(load_image(data / "cat.png")); },
       [](const fs::path&, const std::string& reason) { return reason; }},
      {"firmware", "firmware.hex", 1024 * 1024,
       [](const fs::path& data) { return said(load_flash_image(data / "firmware.hex")); },
       [](const fs::path& file, const std::string& reason) {
         if (reason.starts_with("larger")) {
           // The firmware reader reports the exact size, 1024 * 1024 + 1 = 1048577 bytes, instead
           // of the limit.
           return fmt::format("{} is {} bytes - that is not an Intel HEX file", utf8_of(file), 1024 * 1024 + 1);
         }
         return reading(file, reason);
       }},
      {"deck_file", "work.deck", 256 * 1024 * 1024,
       [](const fs::path& data) { return said(import_deck(data / "profiles", {}, data / "work.deck", false)); },
       reading},
  };
  return all;
}

struct KindCase {
  Kind kind;
  std::size_t reader;
};

// Every kind crossed with every reader: 4 times the number of readers.
std::vector<KindCase> all_cases() {
  std::vector<KindCase> cases;
  for (const Kind kind : {Kind::fifo, Kind::zero_link, Kind::folder, Kind::oversized}) {
    for (std::size_t reader = 0; reader < readers().size(); ++reader) cases.push_back({kind, reader});
  }
  return cases;
}

// Each parameter gets a fresh scratch folder of its own.
class UntrustedFile : public testing::TestWithParam<KindCase> {
 protected:
  test::ScratchDir scratch;
  fs::path data() const { return scratch.path() / "data"; }
};

TEST_P(UntrustedFile, IsRefusedAtOnceInTheReadersWords) {
  const auto [kind, index] = GetParam();
  const Reader& reader = readers()[index];
  const auto file = data() / reader.file;
  // Made for every case, not only for readers whose file lives under it.
  fs::create_directories(data() / "profiles");
  plant(kind, file, reader.limit);

  // The read runs on a thread of its own, so a reader stuck opening the pipe is timed out rather
  // than hanging this thread.
  auto outcome = std::async(std::launch::async, [&] { return reader.read(data()); });
  if (outcome.wait_for(20s) != std::future_status::ready) {
    // A reader held in opening the pipe is let go by a writer, so the test ends.
    const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "the reader did not come back within 20 s";
  }
  EXPECT_EQ(outcome.get(), reader.expected(file, why(kind, reader.limit)));
}

// Case names join the kind and the reader, for example "fifo_brightness".
INSTANTIATE_TEST_SUITE_P(KindsAndReaders, UntrustedFile, testing::ValuesIn(all_cases()), [](const auto& case_info) {
  return fmt::format("{}_{}", kind_name(case_info.param.kind), readers()[case_info.param.reader].name);
});

// The program itself, as a user runs it: with pipes or endless devices in place of the settings and
// state files read at every start, `version` still answers; a file named on the command line that
// is not a regular one is refused in the verb's words. Each run is ended after 60 s, so a hang
// fails rather than holds the suite.
class UntrustedFilesProgram : public testing::Test {
 protected:
  test::ScratchDir scratch;
  fs::path appdata() const { return scratch.path() / "app"; }
  fs::path data() const { return appdata() / "Korrimand"; }

  test::ProcessResult korrimand(const std::vector<std::string>& args) const {
    // `timeout` sends a stop after 60 s and kills the program 5 s later. `env` points APPDATA at
    // the scratch folder and gives the run a runtime folder of its own.
    std::vector<std::string> argv{"/usr/bin/timeout", "-k", "5", "60", "/usr/bin/env",
                                  "APPDATA=" + appdata().string(),
                                  "XDG_RUNTIME_DIR=" + (scratch.path() / "runtime").string(), test::built::program};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_process(argv);
  }

  void SetUp() override {
    fs::create_directories(scratch.path() / "runtime");
    // The runtime folder is limited to its owner, mode 0700.
    fs::permissions(scratch.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(korrimand({"version"}).exit_code, 0);  // the data folder and its starter profiles
  }
};

TEST_F(UntrustedFilesProgram, VersionAnswersWithPipesOrEndlessDevicesForItsStartFiles) {
  const char* start_files[] = {"deck-brightness.txt", "deck-holdhint.txt", "deck-usage.txt",
                               "deck-notify.txt",     "deck-toggles.tsv",  "deck-timers.tsv"};
  for (const Kind kind : {Kind::fifo, Kind::zero_link}) {
    SCOPED_TRACE(kind_name(kind));
    // A limit of 0 is ignored for these kinds. Each pass replaces what the pass before it planted.
    for (const char* file : start_files) plant(kind, data() / file, 0);
    const auto ran = korrimand({"version"});
    EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    // The version banner must still print; time stamps are stripped before searching.
    EXPECT_NE(test::without_stamps(ran.out).find("Korrimand "), std::string::npos) << ran.out;
  }
}

TEST_F(UntrustedFilesProgram, AFileNamedOnTheCommandLineMustBeARegularFile) {
  const auto fifo = scratch.path() / "pipe.korrimand";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"package", "install", "/dev/zero"}, "error: reading /dev/zero: not a regular file"},
      {{"package", "install", fifo.string()}, fmt::format("error: reading {}: not a regular file", fifo.string())},
      {{"usage", "top", "work", fifo.string()},
       fmt::format("error: reading the usage log at {}: not a regular file", fifo.string())},
      {{"deck", "import", fifo.string()}, fmt::format("error: reading {}: not a regular file", fifo.string())},
  };
  // args[1] labels the verb whose case failed.
  for (const auto& the_case : cases) {
    SCOPED_TRACE(the_case.args[1]);
    const auto ran = korrimand(the_case.args);
    EXPECT_EQ(ran.exit_code, 1) << ran.out << ran.err;
    // Both output streams are searched, since the error may appear on either.
    EXPECT_NE(test::without_stamps(ran.out + ran.err).find(the_case.said), std::string::npos) << ran.out << ran.err;
  }
}

}  // namespace
}  // namespace korrimand
