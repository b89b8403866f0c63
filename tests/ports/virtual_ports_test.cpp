/*
 * Tests the virtual port registry. Each entry is one line, "<device> <vendor id> <product id>",
 * written and read back, and port names are limited to plain file names. The registry's folder
 * sits under the test's runtime directory. Listing keeps only live entries whose deck still holds
 * them, in name order, and the port list appends them after the OS's own ports. Each Registry test
 * owns a ScopedRuntimeDir, so entries never carry over between tests, and the deck lines from
 * open_deck_line supply real devices to register.
 */
#include "ports/virtual_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/deck_line.h"
#include "platform/serial.h"
#include "support/scoped_runtime.h"

namespace korrimand::ports {
namespace {

using test::ScopedRuntimeDir;

// The entry's name is not in the line; it becomes the file name. Ids are zero-padded, lower-case
// hex: 0x0036 gives "0036" and 0x2A03 gives "2a03".
TEST(PortEntryFormat, WritesOneLineWithLowerCaseIds) {
  EXPECT_EQ(format_port_entry({"deck", "/dev/pts/7", 0x2341, 0x8036}), "/dev/pts/7 2341 8036\n");
  EXPECT_EQ(format_port_entry({"boot", "/dev/pts/12", 0x2A03, 0x0036}), "/dev/pts/12 2a03 0036\n");
  EXPECT_EQ(format_port_entry({"wine", "COM9", 0x2341, 0x8036}), "COM9 2341 8036\n");
}

// One row of the parsing table. Rows with a device must parse to exactly those fields; rows
// without one must fail with exactly `error`.
struct ParseCase {
  const char* text;
  const char* device;  // nullptr: refused with `error`
  std::uint16_t vendor;
  std::uint16_t product;
  const char* error;
};

class PortEntryParsing : public testing::TestWithParam<ParseCase> {};

// The name is passed apart from the text, and refusals quote it as "deck.port".
TEST_P(PortEntryParsing, ReadsTheLineOrSaysWhatIsWrong) {
  const ParseCase& c = GetParam();
  auto entry = parse_port_entry("deck", c.text);
  if (c.device == nullptr) {
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error().render(), c.error);
    return;
  }
  ASSERT_TRUE(entry.has_value()) << entry.error().render();
  EXPECT_EQ(entry->name, "deck");
  EXPECT_EQ(entry->device, c.device);
  EXPECT_EQ(entry->vendor_id, c.vendor);
  EXPECT_EQ(entry->product_id, c.product);
}

constexpr const char* shape = "deck.port must hold one line \"<device> <vendor id> <product id>\"";
constexpr const char* ids = "deck.port: the ids must be four hex digits each";

// A trailing "\n", "\r\n" or none is accepted. The ids are the last two fields, so "/tmp/my
// decks/pty" keeps its space. A second line gives the shape message, and an id of three or five
// digits or a non-hex one gives the ids message.
INSTANTIATE_TEST_SUITE_P(
    Table, PortEntryParsing,
    testing::Values(ParseCase{"/dev/pts/7 2341 8036\n", "/dev/pts/7", 0x2341, 0x8036, nullptr},
                    ParseCase{"/dev/pts/7 2341 0036", "/dev/pts/7", 0x2341, 0x0036, nullptr},
                    ParseCase{"/dev/pts/7 2a03 8036\r\n", "/dev/pts/7", 0x2A03, 0x8036, nullptr},
                    ParseCase{"/tmp/my decks/pty 2341 8036\n", "/tmp/my decks/pty", 0x2341, 0x8036, nullptr},
                    ParseCase{"COM9 2341 8036\r\n", "COM9", 0x2341, 0x8036, nullptr},
                    ParseCase{"", nullptr, 0, 0, shape}, ParseCase{"/dev/pts/7 2341", nullptr, 0, 0, shape},
                    ParseCase{"/dev/pts/7 2341 8036\nextra\n", nullptr, 0, 0, shape},
                    ParseCase{"/dev/pts/7 2341 80366", nullptr, 0, 0, ids},
                    ParseCase{"/dev/pts/7 234 8036", nullptr, 0, 0, ids},
                    ParseCase{"/dev/pts/7 xx41 8036", nullptr, 0, 0, ids}));

// Inner dots, dashes and underscores pass. An empty name, a leading dot, ".." or a slash is
// refused, so "<name>.port" stays inside the folder.
TEST(PortNames, OnlyPlainFileNames) {
  EXPECT_TRUE(valid_port_name("deck"));
  EXPECT_TRUE(valid_port_name("deck-2.test_a"));
  EXPECT_FALSE(valid_port_name(""));
  EXPECT_FALSE(valid_port_name(".hidden"));
  EXPECT_FALSE(valid_port_name("../escape"));
  EXPECT_FALSE(valid_port_name("a/b"));
}

class Registry : public testing::Test {
 protected:
  // Held as a member so the runtime folder exists before each test body runs and is gone after it.
  ScopedRuntimeDir runtime;
};

TEST_F(Registry, FolderIsPrivate) {
  auto folder = virtual_ports_dir();
  ASSERT_TRUE(folder.has_value()) << folder.error().render();
  EXPECT_EQ(*folder, runtime.path() / "korrimand" / "ports");
  const auto perms = std::filesystem::status(*folder).permissions();
  // Only the permission bits are compared, and they must be exactly owner read, write and execute
  // (0700).
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(Registry, ListsLivePortsInNameOrderAndSkipsTheRest) {
  auto first = platform::open_deck_line();
  auto second = platform::open_deck_line();
  ASSERT_TRUE(first && second);
  auto zeta = register_virtual_port({"zeta", (*first)->device(), 0x2341, 0x8036});
  auto alpha = register_virtual_port({"alpha", (*second)->device(), 0x2341, 0x0036});
  // Registering a device that does not exist still succeeds; listing is what passes over it.
  auto gone = register_virtual_port({"gone", "/dev/pts/does-not-exist", 0x2341, 0x8036});
  ASSERT_TRUE(zeta && alpha && gone);
  auto folder = virtual_ports_dir();
  ASSERT_TRUE(folder);
  // broken.port is held but holds nonsense, and notes.txt holds a valid line without the .port
  // extension; neither may be listed.
  auto broken = platform::write_held_file(*folder / "broken.port", "nonsense\n");
  ASSERT_TRUE(broken);
  std::ofstream(*folder / "notes.txt") << (*first)->device() << " 2341 8036\n";

  const auto entries = list_virtual_ports({});
  // Registration order was zeta then alpha, but the list comes back in name order.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "alpha");
  EXPECT_EQ(entries[0].device, (*second)->device());
  EXPECT_EQ(entries[0].product_id, 0x0036);
  EXPECT_EQ(entries[1].name, "zeta");

  // The port list carries them as USB ports with their ids, after the OS's own ports.
  auto ports = list_ports({});
  ASSERT_TRUE(ports.has_value()) << ports.error().render();
  // The two virtual ports come last and in the same name order, so alpha's line is second from the
  // end.
  ASSERT_GE(ports->size(), 2u);
  const auto& last = ports->back();
  const auto& before_last = (*ports)[ports->size() - 2];
  EXPECT_EQ(before_last.name, (*second)->device());
  EXPECT_EQ(last.name, (*first)->device());
  EXPECT_TRUE(last.usb && last.is_virtual);
  EXPECT_EQ(last.vendor_id, 0x2341);
  EXPECT_EQ(last.product_id, 0x8036);
  // No port before the last two may be marked virtual; the OS's own ports never carry the flag.
  EXPECT_TRUE(std::none_of(ports->begin(), ports->end() - 2, [](const auto& port) { return port.is_virtual; }));

  ASSERT_TRUE(unregister_virtual_port("zeta"));
  // Unregistering a name that is already gone still reports success.
  ASSERT_TRUE(unregister_virtual_port("zeta"));  // already gone: fine
  // Only alpha remains after zeta is removed.
  EXPECT_EQ(list_virtual_ports({}).size(), 1u);
}

// An entry stands only while the deck that wrote it holds it: one its deck let go of (as a killed
// deck does) and one that nobody ever held are removed, each with a line, and never listed.
TEST_F(Registry, EntriesNoLivingDeckHoldsAreRemovedAndReported) {
  auto live = platform::open_deck_line();
  auto reused = platform::open_deck_line();
  ASSERT_TRUE(live && reused);
  auto folder = virtual_ports_dir();
  ASSERT_TRUE(folder);
  auto kept = register_virtual_port({"kept", (*live)->device(), 0x2341, 0x8036});
  auto dropped = register_virtual_port({"dropped", (*reused)->device(), 0x2341, 0x8036});
  ASSERT_TRUE(kept && dropped);
  // Dropping the hold that register_virtual_port returned lets go of the entry as a killed deck
  // would, while the line itself stays open.
  dropped->reset();
  // Written with a plain stream and never held, pointing at a line that is still open: a live
  // device alone does not keep an entry.
  std::ofstream(*folder / "unheld.port") << (*reused)->device() << " 2341 8036\n";

  std::vector<std::string> lines;
  const auto entries = list_virtual_ports([&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "kept");
  // Sorted because the order of the report lines is not part of what is checked.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"removed virtual port entry dropped.port: the deck that wrote it is gone",
                                             "removed virtual port entry unheld.port: the deck that wrote it is gone"}));
  EXPECT_FALSE(std::filesystem::exists(*folder / "dropped.port"));
  EXPECT_FALSE(std::filesystem::exists(*folder / "unheld.port"));
  // The held entry's file survives the sweep.
  EXPECT_TRUE(std::filesystem::exists(*folder / "kept.port"));
}

}  // namespace
}  // namespace korrimand::ports
