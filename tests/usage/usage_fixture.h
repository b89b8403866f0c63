#pragma once
// A profile "dev" and a usage log with a known report: 13 BUILD -> TEST pairs a day old, 5 DEPLOY
// taps a month old (half their weight), two taps of an unlabelled tile, one of a tile the profile no
// longer has; holds, app records, another profile's taps and damaged lines that must not count.

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace korrimand::test {

inline constexpr std::int64_t day_seconds = 86400;
/// The time the unit tests take for now: Monday 2025-03-10 08:00 UTC.
inline constexpr std::int64_t fixture_now = 1741593600;

// Page 1: BUILD, TEST, DEPLOY, an unlabelled key, LOGS (a hold only ever), an empty tile. Page 2: DOCS.
inline const std::string dev_profile_json = R"({
  "name": "dev",
  "pages": [
    [
      {"label": "BUILD", "tap": {"type": "shell", "command": "make"}},
      {"label": "TEST", "tap": {"type": "shell", "command": "make test"}},
      {"label": " DEPLOY ", "tap": {"type": "url", "url": "https://deploy.example"}},
      {"label": "", "tap": {"type": "key", "chord": "ctrl+s"}},
      {"label": "LOGS", "tap": {"type": "shell", "command": "less log"}},
      {"label": "BLANK"}
    ],
    [
      {"label": "DOCS", "tap": {"type": "url", "url": "https://docs.example"}}
    ]
  ]
})";

inline std::string press_line(std::int64_t time, std::string_view profile, int page, int tile,
                              std::string_view kind = "tap") {
  return fmt::format("{}\tpress\t{}\t{}\t{}\t{}\n", time, profile, page, tile, kind);
}

// In time order, as the daemon writes it.
inline std::string dev_usage_log(std::int64_t now) {
  std::string log;
  for (int k = 4; k >= 0; --k) log += press_line(now - 30 * day_seconds - 600 * k, "dev", 0, 2);
  log += "12345\tpress\tdev\t0\n";                                    // cut short
  log += "oops\tpress\tdev\t0\t1\ttap\n";                              // no time
  log += fmt::format("{}\tapp\tcode.exe\n", now - 2 * day_seconds);  // a program in front
  for (int k = 12; k >= 0; --k) {
    const auto at = now - day_seconds - 600 * k;
    log += press_line(at, "dev", 0, 0);
    log += press_line(at + 30, "dev", 0, 1);
    log += press_line(at + 60, "dev", 0, 4, "hold");
    log += press_line(at + 90, "old dev", 0, 2);
  }
  log += press_line(now - 7800, "dev", 0, 3);
  log += std::string("9\tpress\tdev\t0\0\t1\ttap\n", 21);  // a NUL byte
  log += press_line(now - 7200, "dev", 0, 3);
  log += press_line(now - 3600, "dev", 1, 5);
  log += press_line(now - 3000, "dev", 0, 256);  // no such tile number
  return log;
}

// What `usage top dev` reports on that log, after its first line.
inline const std::string dev_report =
    "dev: 31 presses of evidence\n"
    "   41.1%  TEST (p1t2)\n"
    "   41.1%  BUILD (p1t1)\n"
    "    8.1%  DEPLOY (p1t3)\n"
    "    6.5%  p1t4\n"
    "    3.2%  p2t6\n"
    "what tends to follow what:\n"
    "  after TEST (p1t2) -> no clear next\n"
    "  after BUILD (p1t1) -> TEST (p1t2) (71%)\n"
    "  after DEPLOY (p1t3) -> no clear next\n"
    "  after p1t4 -> no clear next\n"
    "never pressed: LOGS (p1t5), DOCS (p2t1)\n";

}  // namespace korrimand::test
