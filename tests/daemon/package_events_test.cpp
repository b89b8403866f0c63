// Package rules at run time: what each event says in the log, the two-second turn of a rule, the
// conditions with the event's fields, and the checks a capability passes before it runs.

#include "daemon/package_events.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "home/data_dir.h"
#include "home/one_value_settings.h"
#include "link/fake_serial_port.h"
#include "platform/files.h"
#include "support/whole_file.h"

namespace korrimand::daemon {
namespace {

using namespace std::chrono_literals;

// Pairs an event with the text its description is expected to hold.
struct DescriptionCase {
  PackageEvent event;
  std::string description;
};

// Button pages and tiles are zero-based in the call and one-based in the description. For example,
// page 2, tile 4 reads "tile 5 page 3", while page 0 is left out.
TEST(PackageEvent, DescribesItselfAsTheRuleLogLineShowsIt) {
  const DescriptionCase cases[] = {
      {started_event(), "korrimand.started"},
      {connected_event("0.9.2"), "device.connected"},
      {disconnected_event(), "device.disconnected"},
      {application_changed_event("code.exe", "main.cpp - Code"), "application.changed code.exe"},
      {deck_changed_event("writing"), "deck.changed writing"},
      {button_pressed_event("default", 0, 0, false), "button.pressed tile 1 tap"},
      {button_pressed_event("default", 2, 4, true), "button.pressed tile 5 page 3 hold"},
  };
  for (const auto& [event, description] : cases) EXPECT_EQ(event.description, description);
  const auto press = button_pressed_event("default", 2, 4, true);
  // The fields keep the raw zero-based numbers, and hold as "true".
  EXPECT_EQ(press.fields, (EventFields{{"profile", "default"}, {"page", "2"}, {"tile", "4"}, {"hold", "true"}}));
  EXPECT_EQ(connected_event("0.9.2").fields.at("firmware"), "0.9.2");
}

TEST(RuleTurn, ARuleRunsAtMostOnceInTwoSeconds) {
  RuleFirings firings;
  const auto start = Clock::now();
  struct Step {
    Clock::duration at;
    bool runs;
  };
  // A turn needs two full seconds since the last run. At 1999 ms it is refused; at exactly 2 s it
  // runs. At 3 s it is refused, being only 1 s after 2 s. At -1 s, earlier than the last run, it
  // is refused. At 4 s it runs.
  const Step steps[] = {{0s, true}, {1999ms, false}, {2s, true}, {3s, false}, {-1s, false}, {4s, true}};
  for (const auto& [at, runs] : steps) {
    EXPECT_EQ(take_rule_turn(firings, "com.a.r", start + at), runs) << (at / 1ms) << " ms";
  }
  EXPECT_EQ(firings.at("com.a.r"), start + 4s) << "a refused turn leaves the last run alone";
  EXPECT_TRUE(take_rule_turn(firings, "com.b.r", start + 4s)) << "each rule keeps its own turn";
}

// field_is compares the whole value and contains looks for a substring. With both empty, the
// condition only asks that the event has the field.
Cond field(std::string name, std::string is, std::string contains = {}) {
  return Cond{.type = CondType::field, .field = std::move(name), .field_is = std::move(is), .contains = std::move(contains)};
}

// The key is "package.action". An empty from makes the notice's sender the package name.
Capability notice_capability(std::string package, std::string action, std::string from, std::string body) {
  return Capability{.key = package + "." + action,
                    .package_id = package,
                    .package_name = "Package " + package,
                    .title = action,
                    .action = PkgAction{.id = action, .kind = PkgActionKind::notify, .body = std::move(body), .from = std::move(from)}};
}

// A connected daemon with a few packages whose capabilities post notices, so that what ran shows as
// the notices queued.
class PackageRules : public testing::Test {
 protected:
  DaemonState state;
  Clock::time_point now = Clock::now();
  std::size_t log_start = 0;

  void SetUp() override {
    ASSERT_TRUE(set_notifications(true, 2));  // a process-wide setting another test may have left off
    state.link = link::make_link(std::make_unique<test::FakeSerialPort>());
    state.packages.capabilities = {notice_capability("com.a", "hello", "", "from a"),
                                   notice_capability("com.b", "hello", "Bee", "from b")};
    // The log offset is taken last, so new_log shows only what the test's events write.
    log_start = whole_log().size();
  }

  // Rules get automation by default, the permission the cases below treat as a rule's own.
  void add_rule(std::string package, std::string id, std::string when, std::optional<Cond> condition,
                std::string run, std::vector<Permission> granted = {Permission::automation}) {
    state.packages.rules.push_back(
        {std::move(package),
         Rule{.id = std::move(id), .when = std::move(when), .condition = std::move(condition), .run = std::move(run)},
         std::move(granted)});
  }

  // The queue is cleared on reading, so each check sees only the notices from its own events.
  std::vector<std::string> notices_taken() {
    std::vector<std::string> taken;
    for (const auto& notice : state.notices) taken.push_back(notice.source + ": " + notice.text);
    state.notices.clear();
    return taken;
  }

  // Events are raised with the link connected at now plus an offset, which lets tests space them
  // against the two-second turn.
  void raise(const PackageEvent& event, Clock::duration after = 0s) { raise_event(state, event, true, now + after); }

  static std::string whole_log() { return platform::read_file(data_dir() / "deck.log", test::whole_file).value_or(""); }
  std::string new_log() const { return whole_log().substr(log_start); }
};

TEST_F(PackageRules, ARuleRunsWhenItsEventComesAndItsConditionHolds) {
  add_rule("com.a", "on_code", "application.changed", Cond{.type = CondType::app_is, .app = "code.exe"}, "com.a.hello");
  // A field value of "TRUE" is expected to match the event's "true", so the comparison ignores
  // case.
  add_rule("com.b", "on_press", "button.pressed", field("hold", "TRUE"), "com.b.hello");
  // As at the tick: the window in front is read before its event is raised.
  state.foreground_process = "notepad.exe";
  // Neither condition holds yet: notepad.exe is in front, and the press is a tap.
  raise(application_changed_event("notepad.exe", "x"));
  raise(button_pressed_event("default", 0, 0, false));
  EXPECT_EQ(notices_taken(), std::vector<std::string>{});
  state.foreground_process = "code.exe";
  raise(application_changed_event("code.exe", "main.cpp"), 5s);
  raise(button_pressed_event("default", 0, 3, true), 5s);
  EXPECT_EQ(notices_taken(), (std::vector<std::string>{"Package com.a: from a", "Bee: from b"}))
      << "the sender is the action's own, else the package's name";
  // Each run logs "[package] event description -> capability key".
  EXPECT_NE(new_log().find("[com.a] application.changed code.exe -> com.a.hello"), std::string::npos) << new_log();
  EXPECT_NE(new_log().find("[com.b] button.pressed tile 4 hold -> com.b.hello"), std::string::npos) << new_log();
}

TEST_F(PackageRules, FieldConditionsReadTheEventsOwnFields) {
  struct Case {
    Cond condition;
    PackageEvent event;
    bool runs;
  };
  // Cases: a comparison or contains-match ignores case, and a field the event lacks fails. The
  // page field is the raw index 1, not the one-based page. not_ inverts the inner condition.
  const Case cases[] = {
      {field("process", "CODE.EXE"), application_changed_event("code.exe", "t"), true},
      {field("title", "", "MAIN"), application_changed_event("code.exe", "the main.cpp"), true},
      {field("title", "", "other"), application_changed_event("code.exe", "the main.cpp"), false},
      {field("firmware", ""), application_changed_event("code.exe", "t"), false},
      {field("firmware", ""), connected_event("1.2.3"), true},
      {field("page", "1"), button_pressed_event("p", 1, 0, false), true},
      {Cond{.type = CondType::not_, .condition = field("profile", "writing")}, deck_changed_event("writing"), false},
  };
  int step = 0;
  for (const auto& [condition, event, runs] : cases) {
    state.packages.rules.clear();
    // event_name turns the event kind into the name the rule's "when" must match.
    add_rule("com.a", "r", std::string(event_name(event.kind)), condition, "com.a.hello");
    // The rule is re-added under the same package and id each time. Spacing the events 10 s apart
    // keeps its turn from refusing a case.
    raise(event, step++ * 10s);
    EXPECT_EQ(notices_taken().size(), runs ? 1u : 0u) << event.description;
  }
}

TEST_F(PackageRules, RulesThatSetEachOtherOffCannotFloodTheMachine) {
  // Two packages whose capabilities each cause the other's event, at the fastest an event can come:
  // every pass of the loop for ten seconds.
  add_rule("com.a", "ping", "application.changed", std::nullopt, "com.a.hello");
  add_rule("com.b", "pong", "application.changed", std::nullopt, "com.b.hello");
  std::size_t ran = 0;
  // 500 events come 20 ms apart, switching between a.exe and b.exe. Each rule gets a turn at 0, 2,
  // 4, 6 and 8 s, so 5 runs for each of the two rules.
  for (auto at = 0ms; at < 10s; at += 20ms) {
    raise(application_changed_event(at.count() % 40 == 0 ? "a.exe" : "b.exe", "t"), at);
    ran += notices_taken().size();
  }
  EXPECT_EQ(ran, 10u) << "each rule ran once every two seconds";
}

TEST_F(PackageRules, AConditionThatFailsLeavesTheTurnAlone) {
  add_rule("com.a", "r", "deck.changed", field("profile", "writing"), "com.a.hello");
  raise(deck_changed_event("default"));
  // Half a second later the rule still runs, since only a run takes the turn.
  raise(deck_changed_event("writing"), 500ms);
  EXPECT_EQ(notices_taken().size(), 1u) << "the failed check at 0 s did not count as the rule's turn";
}

TEST_F(PackageRules, AFailingRuleIsLoggedAndTheNextOneStillRuns) {
  // The capability names a package that is not installed, so this rule fails when run.
  add_rule("com.a", "gone", "korrimand.started", std::nullopt, "com.off.hello");
  add_rule("com.b", "here", "korrimand.started", std::nullopt, "com.b.hello");
  raise(started_event());
  // The first rule's failure does not stop the second.
  EXPECT_EQ(notices_taken(), std::vector<std::string>{"Bee: from b"});
  EXPECT_NE(new_log().find("[com.a] rule gone failed: no capability com.off.hello: its package may be uninstalled or "
                           "switched off"),
            std::string::npos)
      << new_log();
}

TEST_F(PackageRules, ACapabilityRunsOnlyWithThePermissionItsKindNeeds) {
  // A shell capability needs process_launch, but its package was granted only network.
  Capability shell{.key = "com.a.run",
                   .package_id = "com.a",
                   .package_name = "A",
                   .title = "Run",
                   .needs = Permission::process_launch,
                   .granted = {Permission::network},
                   .action = PkgAction{.id = "run", .kind = PkgActionKind::shell, .command = "true"}};
  state.packages.capabilities.push_back(shell);
  const auto refused = run_capability(state, "com.a.run", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(), "com.a.run needs the process.launch permission and its package does not have it");
  // A refusal writes no "[com.a] Run" line.
  EXPECT_EQ(new_log().find("[com.a] Run"), std::string::npos) << "nothing is logged as run";
  EXPECT_TRUE(run_capability(state, "com.a.hello", true)) << "a notice needs no permission";
  // A near-miss key finds nothing; keys must match in full.
  const auto missing = run_capability(state, "com.a.hell", true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().render(), "no capability com.a.hell: its package may be uninstalled or switched off");
}

TEST_F(PackageRules, ARuleRunsAnotherPackagesCapabilityOnlyWithThatPermissionOfItsOwn) {
  state.packages.capabilities.push_back(
      Capability{.key = "com.a.run",
                 .package_id = "com.a",
                 .package_name = "A",
                 .title = "Run",
                 .needs = Permission::process_launch,
                 .granted = {Permission::process_launch},
                 .action = PkgAction{.id = "run", .kind = PkgActionKind::shell, .command = "exit 0"}});
  struct Case {
    std::string package;
    std::vector<Permission> granted;
    bool runs;
  };
  // Cases: the capability's own grant is not enough. The rule's package must hold process_launch
  // itself, and automation or network does not stand in for it.
  const Case cases[] = {
      {"com.b", {Permission::automation}, false},
      {"com.b", {Permission::automation, Permission::network}, false},
      {"com.c", {Permission::automation, Permission::process_launch}, true},
      {"com.a", {Permission::process_launch, Permission::automation}, true},
  };
  int step = 0;
  for (const auto& [package, granted, runs] : cases) {
    SCOPED_TRACE(package);
    state.packages.rules.clear();
    add_rule(package, "borrow", "korrimand.started", std::nullopt, "com.a.run", granted);
    // The offset is reset each case, so the run and refusal checks see only this case's lines.
    log_start = whole_log().size();
    // Cases 10 s apart keep a repeated package and rule id from being refused a turn.
    raise(started_event(), step++ * 10s);
    EXPECT_EQ(new_log().find("[com.a] Run") != std::string::npos, runs) << new_log();
    const auto refusal = fmt::format("[{}] rule borrow failed: com.a.run needs the process.launch permission and "
                                     "package {}, whose rule runs it, does not have it",
                                     package, package);
    EXPECT_EQ(new_log().find(refusal) != std::string::npos, !runs) << new_log();
  }
  // A tile the user presses asks with the user's own say, not a package's.
  EXPECT_TRUE(run_capability(state, "com.a.run", true));
}

// 200 rules of one package on one tap: each runs, and the log gets the first few and one line for
// the rest, however many lines they held back (their notices overflowing the queue among them).
TEST_F(PackageRules, OnePackagesManyRulesOnOneEventWriteAFewLinesAndOneForTheRest) {
  // There are 202 rules on the same event: 200 working ones and one failing one from com.a, and
  // one from com.b.
  for (int i = 0; i < 200; ++i) add_rule("com.a", fmt::format("r{}", i), "button.pressed", std::nullopt, "com.a.hello");
  add_rule("com.a", "gone", "button.pressed", std::nullopt, "com.off.hello");
  add_rule("com.b", "one", "button.pressed", std::nullopt, "com.b.hello");
  raise(button_pressed_event("default", 0, 0, false));
  // rule_firings gets an entry for each rule that took its turn, failing ones included.
  EXPECT_EQ(state.rule_firings.size(), 202u) << "every rule ran";
  std::vector<std::string> lines;
  std::istringstream text(new_log());
  // The first nine characters of each line are dropped, so each line starts with its tag.
  for (std::string line; std::getline(text, line);) lines.push_back(line.substr(9));
  const auto from = [&lines](std::string_view tag) {
    return std::ranges::count_if(lines, [tag](const std::string& line) { return line.starts_with(tag); });
  };
  // com.a gets two lines for each shown rule, plus the single summary line.
  EXPECT_EQ(from("[com.a] "), 2 * rules_logged_per_event + 1) << new_log();
  EXPECT_EQ(from("[com.b] "), 2) << new_log();
  // The queue holds 4 notices: the shown rules' own overflow is theirs to log.
  const auto dropped = std::ranges::count(lines, "notification queue is full; dropped the oldest");
  // At most one drop line per shown rule and one more is allowed. The drops of the held-back rules
  // go into the summary.
  EXPECT_LE(dropped, rules_logged_per_event + 1) << new_log();
  // The total is com.a's shown lines, its summary, com.b's two lines, and the drop lines.
  EXPECT_EQ(lines.size(), 2 * rules_logged_per_event + 3 + dropped) << new_log();
  ASSERT_FALSE(lines.empty());
  // Windows' GoogleTest has no brackets in its regular expressions.
  EXPECT_THAT(lines.back(), testing::AllOf(testing::StartsWith("[com.a] 196 more rule(s) on button.pressed tile 1 tap "
                                                               "ran, 1 of them failing; their "),
                                           testing::EndsWith(" line(s) are left out of the log")));
}

}  // namespace
}  // namespace korrimand::daemon
