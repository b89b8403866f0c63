// `sync`, `info` and `brightness`, the verbs that reach the deck over its link, as a user runs them:
// the built program against virtual decks, each a separate process on a real pseudo-terminal, with a
// private runtime folder and data folder per test.

#include <gtest/gtest.h>

#include <regex>

#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "link/crc.h"
#include "platform/serial.h"
#include "render/raw.h"
#include "support/built_paths.h"
#include "support/process.h"
#include "support/scoped_runtime.h"
#include "support/virtual_deck.h"

namespace korrimand {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

constexpr std::string_view behind_advice =
    "device speaks protocol v2, this build speaks v3. The deck is behind: flash it with `korrimand flash "
    "--force`, or in Studio use device \xE2\x96\xB8 Update firmware, then sync again.";
constexpr std::string_view no_deck_answered =
    "error: no deck answered - check the cable, and quit a running daemon from the tray: ";
constexpr std::string_view all_hint = "use `korrimand sync --all` to rewrite everything";

// The program's lines without their "HH:MM:SS " stamps; the sync's duration becomes "#.#".
Lines lines_of(const std::string& out) {
  static const std::regex stamp("^[0-9]{2}:[0-9]{2}:[0-9]{2} ");
  static const std::regex duration("^synced in [0-9]+\\.[0-9]s ");
  Lines lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const auto end = out.find('\n', start);
    std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    line = std::regex_replace(line, stamp, "", std::regex_constants::format_first_only);
    line = std::regex_replace(line, duration, "synced in #.#s ", std::regex_constants::format_first_only);
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

struct Outcome {
  int exit_code = -1;
  Lines lines;
};

class LinkVerbs : public testing::Test {
 protected:
  test::ScopedRuntimeDir runtime;
  test::ScratchDir scratch;
  std::map<std::string, std::unique_ptr<platform::ChildProcess>> decks;

  // The first start provisions the data folder (starter profiles, sample picture) and says so; the
  // tests start after it, with one small profile of their own instead of the starters.
  void SetUp() override {
    ASSERT_EQ(run_korrimand({"version"}).exit_code, 0);
    for (const auto& entry : std::filesystem::directory_iterator(profiles())) {
      if (entry.path().extension() == ".json") std::filesystem::remove(entry.path());
    }
    write_profile({"ONE"});
  }

  std::filesystem::path data() const { return scratch.path() / "app" / "Korrimand"; }
  std::filesystem::path profiles() const { return data() / "profiles"; }
  std::filesystem::path card(const std::string& name) const { return scratch.path() / ("card-" + name); }

  /// Starts a virtual deck and returns its pseudo-terminal.
  std::string start_deck(const std::string& name, const std::vector<std::string>& options = {}) {
    auto started = test::start_virtual_deck(name, card(name), options, scratch.path() / (name + ".out"));
    EXPECT_TRUE(started.has_value()) << started.error().render();
    if (!started) return "";
    decks[name] = std::move(*started);
    return device(name);
  }

  static std::string device(const std::string& name) {
    const auto entry = test::wait_for_port(name, test::sketch_product);
    return entry ? entry->device : "(no port)";
  }

  static void ctl(const std::string& name, const std::vector<std::string>& words) {
    const auto result = test::deck_ctl(name, words);
    ASSERT_EQ(result.exit_code, 0) << result.output;
  }

  static json state(const std::string& name) {
    const auto result = test::deck_ctl(name, {"state"});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return json::parse(result.output, nullptr, false);
  }

  Outcome run_korrimand(std::vector<std::string> args) {
    args.insert(args.begin(), test::built::program);
    test::ProcessOptions options;
    options.env["APPDATA"] = (scratch.path() / "app").string();
    options.env["XDG_RUNTIME_DIR"] = runtime.path().string();
    const auto result = test::run_process(args, options);
    return {result.exit_code, lines_of(result.out)};
  }

  /// One profile "default" with one tile per label on its first page; tiles do nothing.
  void write_profile(const std::vector<std::string>& labels) {
    json page = json::array();
    for (const auto& label : labels) page.push_back({{"label", label}});
    test::spit(profiles() / "default.json", json{{"name", "default"}, {"pages", json::array({page})}}.dump(2));
  }

  /// The card image `korrimand export` writes for the current profiles, in the form of the deck's
  /// `state` files: path, size and CRC-32, by path.
  json exported_card() {
    const auto folder = scratch.path() / "export";
    std::filesystem::remove_all(folder);
    const auto exported = run_korrimand({"export", folder.string()});
    EXPECT_EQ(exported.exit_code, 0) << fmt::format("{}", fmt::join(exported.lines, "\n"));
    std::map<std::string, json> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = test::read_text(entry.path());
      const auto crc = link::crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      const auto path = "/" + std::filesystem::relative(entry.path(), folder).generic_string();
      files[path] = json{{"path", path}, {"size", bytes.size()}, {"crc32", crc}};
    }
    json listed = json::array();
    for (const auto& [path, file] : files) listed.push_back(file);
    return listed;
  }

  /// The exported card without some of its files.
  static json without(json card, const std::vector<std::string>& paths) {
    card.erase(std::remove_if(card.begin(), card.end(),
                              [&](const json& file) {
                                return std::find(paths.begin(), paths.end(), file["path"].get<std::string>()) != paths.end();
                              }),
               card.end());
    return card;
  }

  /// deck-sync.json as the sync should have left it: the CRC of each listed icon of the card image.
  static std::string cache_of(const json& card, std::size_t icons) {
    std::string text = "{\"icons\":{";
    for (std::size_t id = 0; id < icons; ++id) {
      const auto path = fmt::format("/DECK/ICONS/{:04}.RAW", id);
      const auto file = std::find_if(card.begin(), card.end(), [&](const json& f) { return f["path"] == path; });
      text += fmt::format("{}\"{}\":{}", id == 0 ? "" : ",", id, file == card.end() ? "null" : (*file)["crc32"].dump());
    }
    return text + "}}";
  }

  std::string saved_cache() const { return test::read_text(data() / "deck-sync.json"); }

  /// The lines of a sync up to its progress lines: the profiles read and the compile report.
  Lines compile_report(const json& card, std::size_t icons) const {
    const auto config = std::find_if(card.begin(), card.end(), [](const json& f) { return f["path"] == "/DECK/CONFIG.BIN"; });
    return {"1 profile(s) from " + profiles().string(),
            fmt::format("compiled: {} bytes config, {} icon(s), 0 PC-side action(s)", (*config)["size"].get<int>(), icons)};
  }
};

Lines concat(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST_F(LinkVerbs, SyncPushesOnlyWhatChangedAndRemovesFacesNoLongerUsed) {
  start_deck("deck");
  write_profile({"ONE", "TWO", "THREE"});
  const json three = exported_card();
  const Lines report = compile_report(three, 3);

  // First sync: no cache, so every face goes, and nothing counts as unchanged.
  auto run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(report, {"  [1/4] /DECK/ICONS/0000.RAW", "  [2/4] /DECK/ICONS/0001.RAW",
                                       "  [3/4] /DECK/ICONS/0002.RAW", "  [4/4] /DECK/CONFIG.BIN",
                                       "synced in #.#s (3 icon(s) pushed, 0 unchanged)"}));
  json deck = state("deck");
  EXPECT_EQ(deck["files"], three);
  EXPECT_EQ(deck["config"]["profiles"][0]["name"], "default");
  EXPECT_EQ(saved_cache(), cache_of(three, 3));

  // Nothing changed: only the configuration is rewritten, and the hint says how to force the rest.
  run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(report, {"  [1/1] /DECK/CONFIG.BIN", "synced in #.#s (0 icon(s) pushed, 3 unchanged)",
                                       std::string(all_hint)}));
  EXPECT_EQ(state("deck")["files"], three);

  // --all ignores the cache.
  run = run_korrimand({"sync", "--all"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(report, {"  [1/4] /DECK/ICONS/0000.RAW", "  [2/4] /DECK/ICONS/0001.RAW",
                                       "  [3/4] /DECK/ICONS/0002.RAW", "  [4/4] /DECK/CONFIG.BIN",
                                       "synced in #.#s (3 icon(s) pushed, 0 unchanged)"}));
  EXPECT_EQ(saved_cache(), cache_of(three, 3));

  // The last tile goes: its face leaves the card and the cache.
  write_profile({"ONE", "TWO"});
  const json two = exported_card();
  run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(compile_report(two, 2), {"  [1/1] /DECK/CONFIG.BIN",
                                                       "synced in #.#s (0 icon(s) pushed, 2 unchanged)",
                                                       std::string(all_hint)}));
  EXPECT_EQ(state("deck")["files"], two);
  EXPECT_EQ(saved_cache(), cache_of(two, 2));
}

// A cache that cannot be saved does not fail a sync that reached the deck, but the user is told, on a
// line of its own, that the next sync will rewrite everything.
TEST_F(LinkVerbs, ASyncCacheThatCannotBeSavedIsReportedAndTheSyncStillSucceeds) {
  start_deck("deck");
  std::filesystem::create_directories(data() / "deck-sync.json" / "inside");
  const json card_image = exported_card();
  const auto run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(compile_report(card_image, 1),
                              {"  [1/2] /DECK/ICONS/0000.RAW", "  [2/2] /DECK/CONFIG.BIN",
                               fmt::format("the sync cache was not saved (writing {}: Is a directory); the next sync "
                                           "rewrites every icon",
                                           (data() / "deck-sync.json").string()),
                               "synced in #.#s (1 icon(s) pushed, 0 unchanged)"}));
  EXPECT_EQ(state("deck")["files"], card_image);
}

// A new brightness changes every face's bytes; with no daemon the verb syncs itself, and the deck's
// palette carries the lifted colours too.
TEST_F(LinkVerbs, BrightnessRewritesEveryFace) {
  start_deck("deck");
  write_profile({"ONE", "TWO"});
  ASSERT_EQ(run_korrimand({"sync"}).exit_code, 0);
  const json before = state("deck")["files"];

  const auto run = run_korrimand({"brightness", "50"});
  const json after = exported_card();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(concat({"brightness 50; re-rendering icons"}, compile_report(after, 2)),
                              {"  [1/3] /DECK/ICONS/0000.RAW", "  [2/3] /DECK/ICONS/0001.RAW", "  [3/3] /DECK/CONFIG.BIN",
                               "synced in #.#s (2 icon(s) pushed, 0 unchanged)"}));
  const json deck = state("deck");
  EXPECT_EQ(deck["files"], after);
  EXPECT_NE(deck["files"][1]["crc32"], before[1]["crc32"]);
  json palette = json::array();
  for (const Rgb colour : {Rgb{0x28, 0x2C, 0x38}, Rgb{0x00, 0xF4, 0xB0}, Rgb{0xF8, 0xA4, 0x00}, Rgb{0x00, 0x9F, 0xFF},
                           Rgb{0x60, 0x60, 0x60}}) {
    palette.push_back(fmt::format("0x{:04X}", pack_rgb565(lift_midtones(colour, 50))));
  }
  EXPECT_EQ(deck["palette"], palette);
  EXPECT_NE(deck["palette"][0], fmt::format("0x{:04X}", pack_rgb565(Rgb{0x28, 0x2C, 0x38})));
}

struct InfoDeck {
  std::string name;
  std::vector<std::string> options;
  bool silent = false;  ///< never answers HELLO
};

struct InfoCase {
  const char* what;
  std::vector<InfoDeck> decks;
  int exit_code;
  Lines lines;  ///< after the version and candidate lines
};

TEST_F(LinkVerbs, InfoDescribesTheDeckItFinds) {
  const InfoCase cases[] = {
      {"a deck never provisioned",
       {{"deck", {}}},
       0,
       {"connected: protocol v3 panel 0x9341 320x240 free_ram 1100 bytes",
        "unit: unassigned (never went through `korrimand factory`)", "deck firmware 0.2.1 (up to date)"}},
      {"a provisioned deck with older firmware",
       {{"deck", {"--unit-id", "00C0FFEE", "--firmware", "0.1.9", "--panel-id", "0x7789", "--free-ram", "900"}}},
       0,
       {"connected: protocol v3 panel 0x7789 320x240 free_ram 900 bytes", "unit: 00C0FFEE",
        "deck firmware 0.1.9 - run `korrimand flash` to update"}},
      {"a deck that speaks protocol 2",
       {{"deck", {"--protocol", "2"}}},
       0,
       {"answered but refused: protocol v2 panel 0x9341 320x240 free_ram 1100, firmware 0.2.1", std::string(behind_advice)}},
      {"a deck that never answers",
       {{"deck", {}, true}},
       1,
       {std::string(no_deck_answered) + "timed out waiting for frame 0x81"}},
      {"a silent deck first, then a good one",
       {{"alpha", {}, true}, {"beta", {"--unit-id", "0000BEEF"}}},
       0,
       {"connected: protocol v3 panel 0x9341 320x240 free_ram 1100 bytes", "unit: 0000BEEF",
        "deck firmware 0.2.1 (up to date)"}},
      {"a refusal outranks a silent deck after it",
       {{"alpha", {"--protocol", "2", "--free-ram", "800"}}, {"beta", {}, true}},
       0,
       {"answered but refused: protocol v2 panel 0x9341 320x240 free_ram 800, firmware 0.2.1", std::string(behind_advice)}},
  };
  for (const auto& [what, setup, exit_code, lines] : cases) {
    SCOPED_TRACE(what);
    test::ScopedRuntimeDir own_runtime;
    std::vector<std::string> ports;
    for (const auto& [name, options, silent] : setup) {
      ports.push_back(start_deck(name, options));
      if (silent) ctl(name, {"fault", "ignore-hello"});
    }
    test::ProcessOptions options;
    options.env["APPDATA"] = (scratch.path() / "app").string();
    options.env["XDG_RUNTIME_DIR"] = own_runtime.path().string();
    const auto run = test::run_process({test::built::program, "info"}, options);
    EXPECT_EQ(run.exit_code, exit_code);
    const Lines expected = concat({"Korrimand 0.2.1 - carries firmware 0.2.1",
                                   fmt::format("candidate ports: {}", fmt::join(ports, ", "))},
                                  lines);
    EXPECT_EQ(lines_of(run.out), expected);
    decks.clear();
  }
}

TEST_F(LinkVerbs, SyncRefusesADeckThatIsBehind) {
  start_deck("deck", {"--protocol", "2"});
  write_profile({"ONE"});
  const auto run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.lines, concat(compile_report(exported_card(), 1), {"error: " + std::string(behind_advice)}));
  EXPECT_EQ(state("deck")["files"], json::array());
}

TEST_F(LinkVerbs, SyncPassesOverADeckThatNeverAnswers) {
  start_deck("alpha");
  start_deck("beta");
  ctl("alpha", {"fault", "ignore-hello"});
  write_profile({"ONE"});
  const json card_image = exported_card();
  const auto run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(compile_report(card_image, 1), {"  [1/2] /DECK/ICONS/0000.RAW", "  [2/2] /DECK/CONFIG.BIN",
                                                              "synced in #.#s (1 icon(s) pushed, 0 unchanged)"}));
  EXPECT_EQ(state("alpha")["files"], json::array());
  EXPECT_EQ(state("beta")["files"], card_image);

  decks.erase("beta");
  const auto alone = run_korrimand({"sync"});
  EXPECT_EQ(alone.exit_code, 1);
  EXPECT_EQ(alone.lines, concat(compile_report(card_image, 1), {"error: timed out waiting for frame 0x81"}));
}

// While another program holds the deck's port, a second one is turned away at once instead of
// sharing the line (where both would time out on each other's answers).
TEST_F(LinkVerbs, ADeckHeldByAnotherProgramIsNotShared) {
  const auto port = start_deck("alpha");
  auto holder = platform::open_serial_port(port, {});
  ASSERT_TRUE(holder.has_value()) << holder.error().render();
  const std::string in_use = fmt::format("opening {}: the port is in use by another program", port);
  const std::pair<std::string, std::string> cases[] = {
      {"sync", "error: " + in_use},
      {"info", std::string(no_deck_answered) + in_use},
  };
  for (const auto& [verb, last_line] : cases) {
    const auto run = run_korrimand({verb});
    EXPECT_EQ(run.exit_code, 1) << verb;
    EXPECT_EQ(run.lines.back(), last_line) << verb;
  }
  holder->reset();
  EXPECT_EQ(run_korrimand({"sync"}).exit_code, 0);
}

TEST_F(LinkVerbs, AnUnpluggedDeckKeepsTheFacesAlreadyWritten) {
  start_deck("deck");
  write_profile({"ONE", "TWO", "THREE", "FOUR"});
  const json card_image = exported_card();
  const Lines report = compile_report(card_image, 4);
  const std::size_t face_size = card_image[1]["size"];
  // Frames the deck receives before the third face's OPEN: HELLO from discovery and again before
  // the sync, RELOAD, PALETTE, the badge (44 BLIT rows), then per face its OPEN, WRITEs and CLOSE,
  // each face after the first preceded by a badge redraw (a sync of five files moves the badge on
  // at every file). The cable comes out at the tenth WRITE of the third face.
  const std::size_t per_face = 1 + (face_size + 95) / 96 + 1;
  const std::size_t third_face_open = 4 + 44 + 2 * (per_face + 44) + 1;
  ctl("deck", {"fault", "unplug-after", std::to_string(third_face_open + 10)});
  const std::string first_port = device("deck");

  auto run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.lines, concat(report, {"  [1/5] /DECK/ICONS/0000.RAW", "  [2/5] /DECK/ICONS/0001.RAW",
                                       "  [3/5] /DECK/ICONS/0002.RAW",
                                       fmt::format("error: writing /DECK/ICONS/0002.RAW: reading {}: the device went away",
                                                   first_port)}));
  EXPECT_EQ(saved_cache(), cache_of(card_image, 2));
  ctl("deck", {"replug"});
  const auto card_after_failure = state("deck")["files"];
  EXPECT_EQ(card_after_failure,
            without(card_image, {"/DECK/CONFIG.BIN", "/DECK/ICONS/0002.RAW", "/DECK/ICONS/0003.RAW"}));

  run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, concat(report, {"  [1/3] /DECK/ICONS/0002.RAW", "  [2/3] /DECK/ICONS/0003.RAW",
                                       "  [3/3] /DECK/CONFIG.BIN", "synced in #.#s (2 icon(s) pushed, 2 unchanged)",
                                       std::string(all_hint)}));
  EXPECT_EQ(state("deck")["files"], card_image);
  EXPECT_EQ(saved_cache(), cache_of(card_image, 4));
}

TEST_F(LinkVerbs, AFaceThatDoesNotCheckOutEndsTheSync) {
  start_deck("deck");
  write_profile({"ONE", "TWO", "THREE"});
  const json card_image = exported_card();
  ctl("deck", {"fault", "nak", "/DECK/ICONS/0001.RAW", "close"});
  const auto run = run_korrimand({"sync"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.lines, concat(compile_report(card_image, 3),
                              {"  [1/4] /DECK/ICONS/0000.RAW", "  [2/4] /DECK/ICONS/0001.RAW",
                               "error: closing /DECK/ICONS/0001.RAW (CRC mismatch?): device replied NAK"}));
  EXPECT_EQ(state("deck")["files"], without(card_image, {"/DECK/CONFIG.BIN", "/DECK/ICONS/0001.RAW", "/DECK/ICONS/0002.RAW"}));
  EXPECT_EQ(saved_cache(), cache_of(card_image, 1));
}

}  // namespace
}  // namespace korrimand
