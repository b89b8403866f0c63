// korrimand-virtual-deck as a separate process: its registry entry, frames over its
// pseudo-terminal, the `ctl` commands, fault switches and the bootloader's re-enumeration.

#include <nlohmann/json.hpp>

#include "link/crc.h"
#include "support/built_paths.h"
#include "support/config_builder.h"
#include "vdeck/process_fixture.h"

namespace korrimand::vdeck {

// The same alias as tests/vdeck/deck_fixture.h's, in the same namespace: a unity batch may hold both.
using Bytes = std::vector<std::uint8_t>;

namespace {

using card::ActionKind;
using link::FrameType;
using nlohmann::json;
using test::build_config;
using test::chord;
using test::code;

// The raw bytes of the text with no terminator, the form OPEN takes a path in.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
// Least significant byte first: 0x11223344 gives 44 33 22 11.
Bytes u32_le(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }
// Copies the payload span into owned bytes so it can be compared with Bytes literals.
Bytes payload_of(const link::Frame& frame) { return Bytes(frame.payload().begin(), frame.payload().end()); }

// Profile "default", grid 2x1. Page 0: [face 0, tap PC action 4, hold PC action 5] [go to page 1].
// Page 1: [ctrl+c] [go to page 0].
Bytes demo_config() {
  return build_config({2, 1,
                       {{"default",
                         {{{0, code(ActionKind::pc_action, 4), code(ActionKind::pc_action, 5)}, {card::no_icon, code(ActionKind::goto_page, 1), {}}},
                          {{card::no_icon, chord(card::modifier_ctrl, 'c'), {}}, {card::no_icon, code(ActionKind::goto_page, 0), {}}}}}},
                       {}});
}

// 160 by 192 pixels of two bytes each, 61440 bytes, the size the state later reports for the icon
// file.
Bytes red_face() {
  Bytes face;
  for (int i = 0; i < 160 * 192; ++i) face.insert(face.end(), {0xF8, 0x00});
  return face;
}

// Sends a file as OPEN, then WRITE frames of up to 96 bytes, then a CLOSE carrying the data's
// CRC-32 little-endian, waiting for an ack after each. The 61440-byte face takes exactly 640
// writes. A failed ASSERT returns from here only, and the test goes on.
void write_file(PortPeer& peer, std::string_view path, const Bytes& data) {
  peer.send(FrameType::open, bytes_of(path));
  ASSERT_TRUE(peer.wait_for(FrameType::ack)) << "OPEN " << path;
  for (std::size_t at = 0; at < data.size(); at += 96) {
    peer.send(FrameType::write, Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                      data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + 96))));
    ASSERT_TRUE(peer.wait_for(FrameType::ack)) << "WRITE " << path << " at " << at;
  }
  peer.send(FrameType::close, u32_le(link::crc32(data)));
  ASSERT_TRUE(peer.wait_for(FrameType::ack)) << "CLOSE " << path;
}

class VirtualDeck : public VirtualDeckProcess {
 protected:
  // Parses without exceptions, so a reply that is not JSON becomes a discarded value and the
  // following checks fail instead of throwing.
  json state() {
    auto answer = ctl({"state"});
    EXPECT_EQ(answer.exit_code, 0) << answer.output;
    return json::parse(answer.output, nullptr, false);
  }
};

// Stopping the deck must take both the port file and the control socket out of the runtime folder.
TEST_F(VirtualDeck, RegistersItsPortAndRemovesItWhenStopped) {
  start();
  auto entries = ports::list_virtual_ports({});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, name);
  EXPECT_TRUE(std::filesystem::canonical(entries[0].device).string().starts_with("/dev/pts/")) << entries[0].device;
  // The port file is a single line: the device and two numbers, the second being the 8036 that
  // wait_for_entry looks for as 0x8036.
  EXPECT_EQ(read_text(runtime.path() / "korrimand" / "ports" / (name + ".port")), entries[0].device + " 2341 8036\n");
  deck->terminate();
  EXPECT_EQ(deck->wait(5s), 0);
  EXPECT_TRUE(ports::list_virtual_ports({}).empty());
  EXPECT_FALSE(std::filesystem::exists(runtime.path() / "korrimand" / "ports" / (name + ".ctl")));
}

TEST_F(VirtualDeck, ASecondDeckOfTheSameNameLeavesTheFirstAlone) {
  start();
  const auto first = wait_for_entry(test::sketch_product);
  ASSERT_TRUE(first.has_value());
  auto second = platform::start_child(test::built::virtual_deck, {"--name", name, "--card", (scratch.path() / "other").string()},
                                      scratch.path() / "second.out");
  ASSERT_TRUE(second.has_value());
  // The second deck exits with 1 and its message; the registry still lists only the first device,
  // and the first still answers ping.
  EXPECT_EQ((*second)->wait(5s), 1);
  EXPECT_EQ(read_text(scratch.path() / "second.out"), "korrimand-virtual-deck: a virtual deck called test-deck is already running\n");
  const auto entries = ports::list_virtual_ports({});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].device, first->device);
  EXPECT_EQ(ctl({"ping"}).output, "ok\n");
}

TEST_F(VirtualDeck, AnswersHelloFromItsOptions) {
  start({"--panel-id", "0x1234", "--panel-size", "480x320", "--free-ram", "900", "--firmware", "1.4.2", "--unit-id",
         "00C0FFEE", "--protocol", "2"});
  PortPeer peer = connect();
  peer.send(FrameType::hello, {3});
  auto ack = peer.wait_for(FrameType::hello_ack);
  ASSERT_TRUE(ack.has_value()) << deck_output();
  // Every byte of the answer is checked, so changing the width or order of any identity field
  // breaks this test.
  EXPECT_EQ(payload_of(*ack), (Bytes{2, 0x34, 0x12, 0xE0, 0x01, 0x40, 0x01, 0x84, 0x03, 1, 4, 2, 0xEE, 0xFF, 0xC0, 0x00}));
}

TEST_F(VirtualDeck, TakesACardShowsItAndRunsTouches) {
  start();
  PortPeer peer = connect();
  const Bytes config = demo_config();
  write_file(peer, "/DECK/ICONS/0000.RAW", red_face());
  write_file(peer, "/DECK/CONFIG.BIN", config);
  // reload is answered with a showing frame of profile then page, 0 and 0 at first; later frames
  // show page 1 as 0, 1.
  peer.send(FrameType::reload);
  auto shown = peer.wait_for(FrameType::showing);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(payload_of(*shown), (Bytes{0, 0}));

  json s = state();
  // The list is compared as a whole, so its order, CONFIG.BIN before the icon, is part of the
  // check.
  EXPECT_EQ(s["files"], json::parse(fmt::format(R"([{{"path":"/DECK/CONFIG.BIN","size":{},"crc32":{}}},
                                                   {{"path":"/DECK/ICONS/0000.RAW","size":61440,"crc32":{}}}])",
                                                config.size(), link::crc32(config), link::crc32(red_face()))));
  EXPECT_EQ(s["config"]["profiles"][0]["name"], "default");

  // Slot 0 on page 0 taps to PC action 4 and holds to PC action 5, which both the press frames and
  // the state's presses carry.
  EXPECT_EQ(ctl({"tap", "0"}).exit_code, 0);
  auto press = peer.wait_for(FrameType::press);
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(payload_of(*press), (Bytes{0, 0, 0, 4}));
  EXPECT_EQ(ctl({"hold", "0"}).output, "ok\n");  // answers once the hold has fired
  press = peer.wait_for(FrameType::press);
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(payload_of(*press), (Bytes{0, 0, 1, 5}));
  EXPECT_EQ(ctl({"release"}).exit_code, 0);
  // A report as no touch makes one, byte for byte; it is no press of the deck's own.
  EXPECT_EQ(ctl({"report", "7", "3", "0"}).output, "ok\n");
  press = peer.wait_for(FrameType::press);
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(payload_of(*press), (Bytes{7, 3, 0}));
  // report takes 1 to 96 bytes, each up to 255, and refusals come back as error lines on the
  // output.
  EXPECT_EQ(ctl({"report"}).output, "error: report needs 1 to 96 payload bytes\n");
  EXPECT_EQ(ctl({"report", "1", "256"}).output, "error: a payload byte must be a number up to 255, not \"256\"\n");

  // Slot 1 turns to page 1, where slot 0 types ctrl+c into the state's typed list without adding
  // to presses.
  ctl({"tap", "1"});
  shown = peer.wait_for(FrameType::showing);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(payload_of(*shown), (Bytes{0, 1}));
  ctl({"tap", "0"});
  s = state();
  EXPECT_EQ(s["page"], 1);
  ASSERT_EQ(s["typed"].size(), 1u);
  EXPECT_EQ(s["typed"][0]["keys"], "ctrl+c");
  EXPECT_EQ(s["presses"], json::parse(R"([{"slot":0,"hold":false,"action":4},{"slot":0,"hold":true,"action":5}])"));

  const auto png = scratch.path() / "deck.png";
  EXPECT_EQ(ctl({"screenshot", png.string()}).exit_code, 0);
  const std::string picture = read_text(png);
  ASSERT_GT(picture.size(), 8u);
  // A PNG file starts with one byte and then the letters PNG, so bytes 1 to 3 identify it.
  EXPECT_EQ(picture.substr(1, 3), "PNG");
}

TEST_F(VirtualDeck, ScreenshotGoesWhereAskedEvenThroughFoldersWithSpaces) {
  start();
  // Doubled spaces and a space in the file name check that the path reaches the deck whole, as one
  // word.
  const auto png = scratch.path() / "my  pictures" / "deck one.png";
  std::filesystem::create_directories(png.parent_path());
  const auto answer = ctl({"screenshot", png.string()});
  EXPECT_EQ(answer.output, "ok " + png.string() + "\n");
  EXPECT_EQ(read_text(png).substr(1, 3), "PNG");
  EXPECT_EQ(ctl({"screenshot"}).output, "error: screenshot needs a file name\n");
}

TEST_F(VirtualDeck, RefusesAMalformedConfigurationWithItsReason) {
  start();
  PortPeer peer = connect();
  write_file(peer, "/DECK/CONFIG.BIN", demo_config());
  peer.send(FrameType::reload);
  ASSERT_TRUE(peer.wait_for(FrameType::showing));
  ctl({"tap", "1"});
  ASSERT_TRUE(peer.wait_for(FrameType::showing));

  Bytes broken = demo_config();
  // Overwriting the first byte breaks the magic, which the deck's log then reports.
  broken[0] = 'X';
  write_file(peer, "/DECK/CONFIG.BIN", broken);
  peer.send(FrameType::reload);
  auto shown = peer.wait_for(FrameType::showing);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(payload_of(*shown), (Bytes{0, 1}));  // still what it showed before
  EXPECT_NE(ctl({"log"}).output.find("CONFIG.BIN refused: wrong magic, not DKC3\n"), std::string::npos);
  // A refused configuration leaves the old one running, page included.
  EXPECT_EQ(state()["page"], 1);
}

TEST_F(VirtualDeck, KeepsTheStripAndPalette) {
  start();
  PortPeer peer = connect();
  Bytes strip;
  // Each reading is seven bytes: a code letter, a bar byte and five characters of text. The state
  // shows 0x0c as bar 12 and 0xff as no bar.
  for (const char* reading : {"C\x0c  12%", "R\x32  50%", "D\xff 120K", "U\xff   3K"}) strip.insert(strip.end(), reading, reading + 7);
  // The first two of these bytes come back as the time 09:05.
  strip.insert(strip.end(), {9, 5, 0, 10});
  // The text is split after ten characters: Sat 13 Dec is the date and korrimand the title.
  for (const char c : std::string_view("Sat 13 Deckorrimand")) strip.push_back(static_cast<std::uint8_t>(c));
  peer.send(FrameType::strip, strip);
  // The state shows the first two bytes as 0xF800, so palette entries are read low byte first.
  peer.send(FrameType::palette, {0x00, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0});
  peer.send(FrameType::hid_test);
  // Strip and palette get no answer the test waits for; waiting for the ack of hid_test, sent
  // after them, gives the deck time to take them before state is read.
  ASSERT_TRUE(peer.wait_for(FrameType::ack));
  json s = state();
  EXPECT_EQ(s["strip"]["time"], "09:05");
  EXPECT_EQ(s["strip"]["date"], "Sat 13 Dec");
  EXPECT_EQ(s["strip"]["title"], "korrimand");
  EXPECT_EQ(s["strip"]["readings"][0], json::parse(R"({"code":"C","bar":12,"text":"  12%"})"));
  EXPECT_EQ(s["strip"]["readings"][2]["bar"], nullptr);
  EXPECT_EQ(s["palette"][0], "0xF800");
}

TEST_F(VirtualDeck, FaultSwitches) {
  start();
  PortPeer peer = connect();
  EXPECT_EQ(ctl({"fault", "ignore-hello"}).exit_code, 0);
  peer.send(FrameType::hello, {3});
  EXPECT_FALSE(peer.wait_for(FrameType::hello_ack, 300ms));
  ctl({"fault", "clear"});

  ctl({"fault", "slow", "400"});
  peer.send(FrameType::hello, {3});
  // With 400 ms of delay no answer comes within 150 ms, but one does within two seconds.
  EXPECT_FALSE(peer.wait_for(FrameType::hello_ack, 150ms));
  EXPECT_TRUE(peer.wait_for(FrameType::hello_ack, 2000ms));
  ctl({"fault", "clear"});

  ctl({"fault", "nak", "/DECK/CONFIG.BIN", "close"});
  peer.send(FrameType::open, bytes_of("/DECK/CONFIG.BIN"));
  ASSERT_TRUE(peer.wait_for(FrameType::ack));
  // With the stage close, OPEN is still acked and only the CLOSE that follows gets a nak.
  peer.send(FrameType::close, u32_le(0));
  EXPECT_TRUE(peer.wait_for(FrameType::nak));
  ctl({"fault", "clear"});

  const std::string first_device = peer.port->name();
  // With unplug-after 2 the first hid_test is acked and the second is lost. The deck then reports
  // unplugged and its registry entry is gone until replug.
  ctl({"fault", "unplug-after", "2"});
  peer.send(FrameType::hid_test);
  EXPECT_TRUE(peer.wait_for(FrameType::ack));
  peer.send(FrameType::hid_test);  // lost as the cable comes out
  EXPECT_FALSE(peer.wait_for(FrameType::ack, 300ms));
  EXPECT_EQ(state()["mode"], "unplugged");
  EXPECT_TRUE(ports::list_virtual_ports({}).empty());
  EXPECT_EQ(ctl({"replug"}).exit_code, 0);
  // connect waits for the sketch's entry to come back before opening a fresh port.
  PortPeer again = connect();
  again.send(FrameType::hello, {3});
  EXPECT_TRUE(again.wait_for(FrameType::hello_ack));
}

TEST_F(VirtualDeck, CtlSaysWhatWentWrong) {
  start();
  auto unknown = ctl({"dance"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.output, "error: unknown command dance\n");
  // ctl addresses the deck by name, so a name no deck holds gives exit code 1 and a message naming
  // it.
  name = "nobody";
  auto missing = ctl({"state"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.output.find("no virtual deck called nobody answered"), std::string::npos) << missing.output;
}

TEST_F(VirtualDeck, ATwelveHundredBaudTouchBringsUpTheBootloader) {
  start();
  const auto sketch = wait_for_entry(0x8036);
  ASSERT_TRUE(sketch.has_value());
  {
    // Opening at 1200 baud and dropping DTR is the touch that brings up the bootloader, seen as a
    // registry entry with product 0x0036. The touch port closes at the end of this block, before
    // the bootloader's port is opened.
    auto touch = platform::open_serial_port(sketch->device, {1200, 200ms, true});
    ASSERT_TRUE(touch.has_value());
    ASSERT_TRUE((*touch)->set_dtr(false));
    auto boot = wait_for_entry(0x0036);
    ASSERT_TRUE(boot.has_value()) << deck_output();
  }
  // 57600 makes connect wait for the bootloader's entry.
  PortPeer peer = connect(57600);
  ASSERT_TRUE(peer.port->write(bytes_of("S")));
  std::string identity;
  std::uint8_t chunk[16];
  // The reply may come in pieces, so reading goes on for up to 40 tries until at least seven
  // characters are in.
  for (int tries = 0; tries < 40 && identity.size() < 7; ++tries) {
    auto got = peer.port->read(chunk);
    ASSERT_TRUE(got.has_value());
    identity.append(reinterpret_cast<const char*>(chunk), *got);
  }
  EXPECT_EQ(identity, "CATERIN");
  ASSERT_TRUE(peer.port->write(bytes_of("E")));
  ASSERT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
  PortPeer sketch_peer = connect();
  sketch_peer.send(FrameType::hello, {3});
  auto ack = sketch_peer.wait_for(FrameType::hello_ack);
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(payload_of(*ack)[9], 0);  // no image was written: still 0.2.1
  EXPECT_EQ(payload_of(*ack)[10], 2);
}

}  // namespace
}  // namespace korrimand::vdeck
