// deck-usage.tsv as the daemon and `usage top` read it: the taps of a profile, the model the oracle
// builds from them and its suggestions, and the report; then a record appended as the daemon appends
// one, which keeps the file whole lines within its cap.

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "profile/profile_json.h"
#include "usage/oracle.h"
#include "usage/usage_fixture.h"
#include "usage/usage_log.h"
#include "usage/usage_top.h"

namespace korrimand::fuzz {

namespace {

const Profile& dev_profile() {
  static const Profile profile = [] {
    auto read = profile_from_json(test::dev_profile_json);
    check(read.has_value(), "the usage tests' profile reads");
    return std::move(*read);
  }();
  return profile;
}

}  // namespace

KORRIMAND_FUZZ_TARGET(usage) {
  const auto log = as_text(std::span<const std::uint8_t>(data, size));
  const auto now = test::fixture_now;
  (void)usage::usage_top("dev", &dev_profile(), log, now);
  (void)usage::usage_top("gone", nullptr, log, now);
  (void)usage::suggest(dev_profile(), std::nullopt, log, now);
  (void)usage::suggest(dev_profile(), usage::TilePlace{0, 0}, log, now);
  const auto appended = usage::append_record(std::string(log), usage::press_record(now, "dev", 0, 1, false));
  check(appended.size() <= usage::usage_log_cap && (appended.empty() || appended.back() == '\n'),
        "the log stays whole lines within its cap");
  return 0;
}

}  // namespace korrimand::fuzz
