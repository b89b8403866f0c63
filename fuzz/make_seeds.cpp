// Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/: the tests' fixtures
// (tests/data, the carried starters and packages) and the tests' inline samples, with the binary
// inputs (frames, card images, pictures, scripted sessions) made by the program's own writers so
// that they stay valid when a format changes. Build and run it from the source folder after such a
// change:
//   cmake --build build/sanitize --target korrimand_fuzz_seeds && build/sanitize/fuzz/make-seeds fuzz/corpus
// Each seed's file name says what it is; the fuzzers' own finds go elsewhere (scripts/fuzz).

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <stb_image_write.h>

#include "base/little_endian.h"
#include "calib/calib.h"
#include "firmware/intel_hex.h"
#include "handoff/handoff_message.h"
#include "link/crc.h"
#include "link/frame.h"
#include "packages/package_fixtures.h"
#include "picture/image.h"
#include "picture/test_pictures.h"
#include "profile/base64.h"
#include "profile/profile_json.h"
#include "profile/settings.h"
#include "starters.h"
#include "support/config_builder.h"
#include "usage/usage_fixture.h"

namespace fs = std::filesystem;
using namespace korrimand;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Root of the corpus, set once by main from its only argument before any seed is written; every
// seed lands in a folder named after its target beneath it.
fs::path corpus;

// Creates the target's folder, parents included, on every call, then writes the bytes in binary
// mode so that text seeds keep their bytes exactly, \r\n included. The stream is a temporary,
// closed at the end of the statement.
void write_seed(std::string_view target, std::string_view name, std::string_view bytes) {
  const fs::path folder = corpus / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Byte vectors go out through the text overload, viewed as characters over the same storage.
void write_seed(std::string_view target, std::string_view name, const Bytes& bytes) {
  write_seed(target, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Reads relative to KORRIMAND_SOURCE_ROOT rather than the working folder, and in binary mode, so a
// fixture's line endings reach the seed unchanged.
std::string read_source_file(const fs::path& relative) {
  std::ifstream file(fs::path(KORRIMAND_SOURCE_ROOT) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The seed takes only the source's file name: "tests/data/calendar/google.ics" becomes
// ics/google.ics. Two sources with the same file name would overwrite each other under one target,
// which is why text_seeds writes broken/work.json under a name of its own.
void copy_seed(std::string_view target, const fs::path& relative) {
  write_seed(target, relative.filename().string(), read_source_file(relative));
}

// Encodes with the program's own frame writer and takes the result unchecked, so every payload
// passed here must be one encode_frame accepts.
Bytes frame(link::FrameType type, const Bytes& payload = {}) {
  return *link::encode_frame(static_cast<std::uint8_t>(type), payload);
}

Bytes text_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Concatenates the parts in order; the seeds use it to put a target's leading control byte before
// the stream that follows.
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The stream targets' steps, as fuzz/vdeck_fuzz.cpp and fuzz/link_fuzz.cpp read them.
namespace step {
// Step 0: a length byte, then that many bytes as one read. The length is cast to a byte, so bytes
// longer than 255 would wrap it; the callers here pass at most one frame.
Bytes raw(const Bytes& bytes) {
  return joined({{0, static_cast<std::uint8_t>(bytes.size())}, bytes});
}
// Step 1: type, payload length, payload. link_fuzz reads the length as byte % (max_payload + 1),
// so a length within the payload bound comes back unchanged, and the target itself encodes the
// frame with a right CRC.
Bytes framed(link::FrameType type, const Bytes& payload = {}) {
  return joined({{1, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(payload.size())}, payload});
}
// Step 2 alone; in link_fuzz, 2 % 3 is the empty read that read_available treats as a pause.
Bytes pause() {
  return {2};
}
// Step 2 followed by the milliseconds low byte first, the order FuzzInput::u16 reads: 600 gives
// 0x58 then 0x02.
Bytes tick(std::uint16_t ms) {
  return {2, static_cast<std::uint8_t>(ms & 0xFF), static_cast<std::uint8_t>(ms >> 8)};
}
Bytes touch_down(std::uint8_t slot) {
  return {3, slot};
}
Bytes touch_up() {
  return {4};
}
// Step 5, then x and y, each as two bytes from append_u16.
Bytes tap_at(std::uint16_t x, std::uint16_t y) {
  Bytes bytes{5};
  append_u16(bytes, x);
  append_u16(bytes, y);
  return bytes;
}
}  // namespace step

// The protocol byte leads, so hello_ack(3) and hello_ack(2) differ only there. The payload is 16
// bytes: 1, then four 16-bit fields, then three single bytes, then the 32-bit link::no_unit_id.
Bytes hello_ack(std::uint8_t protocol) {
  Bytes payload{protocol};
  append_u16(payload, 0x9341);
  append_u16(payload, 320);
  append_u16(payload, 240);
  append_u16(payload, 1100);
  payload.insert(payload.end(), {0, 2, 1});
  append_u32(payload, link::no_unit_id);
  return payload;
}

// The strip as the daemon sends it: four readings, the time, the date and a title.
Bytes strip_payload() {
  // Each of the four readings takes 7 bytes (a letter, 42 and " 42% "), so 28 in all; four bytes
  // follow, then the 10-byte date and the 18-byte title with no separator, 60 bytes in total,
  // under the 96-byte payload bound.
  Bytes payload;
  for (const char letter : {'C', 'R', 'D', 'U'}) {
    payload.push_back(static_cast<std::uint8_t>(letter));
    payload.push_back(42);
    for (const char c : std::string_view(" 42% ")) payload.push_back(static_cast<std::uint8_t>(c));
  }
  payload.insert(payload.end(), {10, 52, 0, 10});
  for (const char c : std::string_view("Mon 10 Mar")) payload.push_back(static_cast<std::uint8_t>(c));
  for (const char c : std::string_view("Visual Studio Code")) payload.push_back(static_cast<std::uint8_t>(c));
  return payload;
}

// Each frame seed starts with the frame target's read size: 0 feeds the whole stream at once; 3,
// 16 or 1 feed it in pieces of that many bytes.
void frame_seeds() {
  write_seed("frame", "hello_ack", joined({{0}, frame(link::FrameType::hello_ack, hello_ack(3))}));
  write_seed("frame", "press_and_showing_in_3_byte_reads",
             joined({{3}, frame(link::FrameType::press, {0, 2, 0, 7}), frame(link::FrameType::showing, {0, 1})}));
  write_seed("frame", "junk_before_a_frame", joined({{0}, text_bytes("noise\xAB\xAB"), frame(link::FrameType::ack)}));
  // Flipping every bit of the last byte leaves the frame no longer as encode_frame wrote it, so
  // the decoder must drop it and still find the ACK after it.
  Bytes bad_crc = frame(link::FrameType::nak);
  bad_crc.back() ^= 0xFF;
  write_seed("frame", "bad_crc_then_a_frame", joined({{16}, bad_crc, frame(link::FrameType::ack)}));
  write_seed("frame", "oversized_length_then_a_frame",
             joined({{0}, {0xAB, 0xCD, 0x85, 200, 0}, frame(link::FrameType::showing, {1, 0})}));
  // The 60-byte strip fed one byte per read makes the decoder hold a partial frame across every
  // feed.
  write_seed("frame", "strip_in_one_byte_reads", joined({{1}, frame(link::FrameType::strip, strip_payload())}));
}

// The path as bare text, with no terminator added.
Bytes card_path(std::string_view path) {
  return text_bytes(path);
}

void vdeck_seeds() {
  using link::FrameType;
  write_seed("vdeck", "hello", step::framed(FrameType::hello, {3}));
  write_seed("vdeck", "show_and_tap",
             joined({step::framed(FrameType::show, {0, 1}), step::touch_down(0), step::tick(100), step::touch_up()}));
  write_seed("vdeck", "hold", joined({step::touch_down(1), step::tick(600), step::touch_up(), step::tick(3000)}));
  // 300 bytes split at the 96-byte payload bound give four WRITE frames of 96, 96, 96 and 12
  // bytes; CLOSE carries the CRC-32 of the whole 300.
  const Bytes face(300, 0x5A);
  Bytes crc;
  append_u32(crc, link::crc32(face));
  write_seed(
      "vdeck", "write_delete_and_reload",
      joined({step::framed(FrameType::open, card_path("/DECK/ICONS/0001.RAW")),
              step::framed(FrameType::write, Bytes(face.begin(), face.begin() + 96)),
              step::framed(FrameType::write, Bytes(face.begin() + 96, face.begin() + 192)),
              step::framed(FrameType::write, Bytes(face.begin() + 192, face.begin() + 288)),
              step::framed(FrameType::write, Bytes(face.begin() + 288, face.end())),
              step::framed(FrameType::close, crc), step::framed(FrameType::remove, card_path("/DECK/ICONS/0002.RAW")),
              step::framed(FrameType::reload)}));
  // Five leading bytes, then three two-byte pixels.
  Bytes blit{0, 0, 40, 0, 3};
  for (int pixel = 0; pixel < 3; ++pixel) blit.insert(blit.end(), {0xF8, 0x00});
  Bytes palette;
  for (const int colour : {0x2965, 0xFFFF, 0x07E0, 0xF800, 0xFD20})
    append_u16(palette, static_cast<std::uint16_t>(colour));
  write_seed("vdeck", "strip_blit_accent_palette",
             joined({step::framed(FrameType::strip, strip_payload()), step::framed(FrameType::blit, blit),
                     step::framed(FrameType::tile_accent, {2, 0xE0, 0x07}), step::framed(FrameType::palette, palette),
                     step::tick(1000)}));
  // Four 16-bit values make the 8-byte payload of the second CALIBRATE frame; the first CALIBRATE
  // has none.
  Bytes record;
  for (const int value : {0xFF9C, 0x0F00, 0xFFB0, 0x0E00}) append_u16(record, static_cast<std::uint16_t>(value));
  write_seed("vdeck", "calibrate_and_touch",
             joined({step::framed(FrameType::calibrate), step::tap_at(20, 20), step::tap_at(300, 220),
                     step::framed(FrameType::calibrate, record), step::tap_at(160, 120), step::tick(50)}));
  Bytes unit;
  append_u32(unit, 1234);
  write_seed("vdeck", "unit_id_and_hid_test",
             joined({step::framed(FrameType::unit_id, unit), step::framed(FrameType::hid_test), step::tick(100)}));
  // The SHOW frame is cut after its fourth byte into two raw reads, so the deck side must join a
  // frame across reads.
  const Bytes show = frame(FrameType::show, {1, 0});
  write_seed(
      "vdeck", "a_frame_in_two_reads",
      joined({step::raw(Bytes(show.begin(), show.begin() + 4)), step::raw(Bytes(show.begin() + 4, show.end()))}));
}

// The byte before the steps is link_fuzz's scenario, taken % 4: 0 greets, 1 writes a file, 2
// calibrates, 3 runs the daemon's reading step.
void link_seeds() {
  using link::FrameType;
  // A pause comes before the HELLO_ACK, so the greeting first meets an empty read.
  write_seed("link", "hello", joined({{0}, step::pause(), step::framed(FrameType::hello_ack, hello_ack(3))}));
  write_seed("link", "hello_from_an_older_deck", joined({{0}, step::framed(FrameType::hello_ack, hello_ack(2))}));
  write_seed("link", "hello_ack_too_short", joined({{0}, step::framed(FrameType::hello_ack, {3, 0x41, 0x93})}));
  // Ten ACKs, each after a pause, with an unrelated SHOWING frame slipped in before the fourth, so
  // the transfer must pass over frames that are not its answers.
  Bytes transfer{1};
  for (int answer = 0; answer < 10; ++answer) {
    if (answer == 3) transfer = joined({transfer, step::framed(FrameType::showing, {0, 0})});
    transfer = joined({transfer, step::pause(), step::framed(FrameType::ack)});
  }
  write_seed("link", "file_transfer", transfer);
  write_seed("link", "file_transfer_refused",
             joined({{1}, step::framed(FrameType::ack), step::framed(FrameType::nak)}));
  // Four taps where the fallback calibration puts the crosshairs: raw y first, then raw x.
  const auto model = calib::fallback_calibration(320, 240);
  Bytes taps{2};
  // Inverts the fallback model, raw = origin + screen * 4096 / multiplier with integer division,
  // so each tap lands near its crosshair once calibration fits the axes; raw y is written before
  // raw x.
  for (const auto& target : calib::tap_targets(320, 240)) {
    Bytes payload;
    append_u16(payload, static_cast<std::uint16_t>(model.y_origin + target.y * 4096 / model.y_multiplier));
    append_u16(payload, static_cast<std::uint16_t>(model.x_origin + target.x * 4096 / model.x_multiplier));
    taps = joined({taps, step::pause(), step::framed(FrameType::raw_touch, payload)});
  }
  write_seed("link", "calibration", taps);
  // Scenario 3: SHOWING {0, 1} sets the current page to 1; PRESS {0, 2, 0, 0} looks up slot 2 with
  // action id 0; {0, 5, 1, 200} looks up slot 5 with id 200; the last press has a 2-byte payload,
  // which the size check of at least 4 skips.
  write_seed("link", "daemon_reading",
             joined({{3},
                     step::framed(FrameType::showing, {0, 1}),
                     step::framed(FrameType::press, {0, 2, 0, 0}),
                     step::pause(),
                     step::framed(FrameType::press, {0, 5, 1, 200}),
                     step::raw(frame(FrameType::press, {0, 0}))}));
}

void config_seeds() {
  // The compiled starters' card image, as the companion would write it.
  write_seed("config", "starters.bin", fuzz::compiled_starters().image);
  test::TestConfig config;
  config.profiles.push_back({"two",
                             {{{0, test::chord(0x01, 'c'), test::code(card::ActionKind::goto_page, 1)}},
                              {{1, test::macro(2, 0), test::confirmed(test::chord(0, 'x'))}}}});
  config.macro_steps = {test::chord(0, 'a'), test::code(card::ActionKind::delay, 10)};
  write_seed("config", "two_pages_with_a_macro.bin", test::build_config(config));
}

void hex_seeds() {
  copy_seed("hex", "tests/data/firmware/fixture-0.2.1.hex");
  // Byte i is i * 7 mod 256, so byte 39 is 273 - 256 = 17; format_hex writes it, so the seed is a
  // file the program itself produces.
  Bytes image(40);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  write_seed("hex", "forty_bytes.hex", format_hex(image));
  // Hand-written records with a blank line among them, which format_hex never emits.
  write_seed("hex", "address_records.hex", ":020000040000FA\n:020000021000EC\n:0400000001020304F2\n\n:00000001FF\n");
}

// Takes the encoder's result unchecked; the test pictures passed here are ones it encodes.
std::string png_of(const Image& image) {
  return *encode_png(image);
}

// stb hands the encoded JPEG over in chunks; the callback appends each chunk to the string passed
// as its context. Four components per pixel are read from rgba, at quality 90.
std::string jpeg_of(const Image& image) {
  std::string out;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
      },
      &out, image.width, image.height, 4, image.rgba.data(), 90);
  return out;
}

// The same pictures seed the picture and the backdrop targets.
void picture_seeds(std::string_view target) {
  const Image gradient = test::gradient_image(8, 6, true);
  write_seed(target, "gradient.png", png_of(gradient));
  write_seed(target, "wide.png", png_of(test::gradient_image(60, 2)));
  write_seed(target, "gradient.jpg", jpeg_of(test::gradient_image(8, 8)));
  write_seed(target, "four_colours.gif",
             test::make_gif(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0, 1, 2, 3, 2, 1}));
  write_seed(target, "24_bit.bmp",
             test::make_bmp({.width = 3, .height = 2, .bits = 24, .image = test::gradient_image(3, 2)}));
  write_seed(target, "8_bit_palette.bmp",
             test::make_bmp({.width = 4,
                             .height = 2,
                             .bits = 8,
                             .indices = {0, 1, 1, 0, 2, 2, 0, 1},
                             .palette = {0x000000, 0xFF8000, 0x0080FF}}));
  // A 32-bit entry with no transparent pixels and a 4-bit one whose two diagonal pixels are
  // transparent; the icon then carries them beside a PNG-encoded entry.
  const std::string bitmap = test::make_dib({.width = 4,
                                             .height = 4,
                                             .bits = 32,
                                             .image = test::gradient_image(4, 4, true),
                                             .transparent = std::vector<bool>(16, false)});
  const std::string four_bit = test::make_dib({.width = 2,
                                               .height = 2,
                                               .bits = 4,
                                               .indices = {0, 1, 1, 0},
                                               .palette = {0x000000, 0xFFFFFF},
                                               .transparent = {true, false, false, true}});
  write_seed(target, "bitmap_and_png_entries.ico",
             test::make_ico({{4, 4, 32, bitmap}, {2, 2, 4, four_bit}, {8, 6, 32, png_of(gradient)}}));
  copy_seed(target, "assets/windows/tray-connected.ico");
}

// Each seed starts with the hand-off target's read size, 0 meaning the whole stream in one read.
void handoff_seeds() {
  const auto message = [](const handoff::Message& m) { return handoff::encode_message(m); };
  write_seed("handoff", "sync_request",
             joined({{0}, message(handoff::NamedRequest{std::string(handoff::sync_request)})}));
  write_seed("handoff", "second_instance_in_2_byte_reads",
             joined({{2}, message(handoff::NamedRequest{std::string(handoff::second_instance_request)})}));
  // Reads of 7 bytes can split the non-ASCII bytes at the end of the text between reads.
  write_seed("handoff", "notice_in_7_byte_reads",
             joined({{7},
                     message(handoff::TaggedPayload{
                         handoff::notice_tag, handoff::notice_payload({"CI", "Build 412 passed \xE2\x9C\x93"})})}));
  // Tag 7 is a tagged payload under a tag other than the notice's, so no notice event is made.
  write_seed("handoff", "payload_of_another_tag", joined({{0}, message(handoff::TaggedPayload{7, "x"})}));
  // The extra byte arrives in the same read as the whole message, so the decoder sees bytes past
  // the message's end.
  write_seed("handoff", "bytes_past_the_end", joined({{0}, message(handoff::NamedRequest{"KorrimandFlashNow"}), {1}}));
}

void text_seeds() {
  copy_seed("ics", "tests/data/calendar/google.ics");
  copy_seed("ics", "tests/data/calendar/outlook.ics");
  // CRLF lines as feeds send them: a weekday rule with an end and two excluded days, a fortnightly
  // rule with a count, and an all-day date.
  write_seed(
      "ics", "weekday_standup.ics",
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20250303T090000\r\nDTEND:20250303T091500\r\n"
      "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20250401T000000Z\r\nEXDATE:20250311T090000,20250312T090000\r\n"
      "SUMMARY:Stand-up\r\nLOCATION:https://teams.microsoft.com/l/meetup-join/x\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nDTSTART:20250101T140000Z\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=30;BYDAY=MO,TH\r\n"
      "SUMMARY:1:1\r\nDESCRIPTION:Join: https://us02web.zoom.us/j/123\r\nSTATUS:CONFIRMED\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250310\r\nSUMMARY:Holiday\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");

  for (const auto* starter : {"default", "chrome", "code", "outlook"}) {
    copy_seed("profile", fmt::format("assets/starters/{}.json", starter));
  }
  copy_seed("profile", "tests/data/profile/every_kind.json");
  // Written under its own name, since copy_seed would name it work.json.
  write_seed("profile", "broken_work.json", read_source_file("tests/data/profile/broken/work.json"));

  write_seed("device_json", "defaults.json", *settings_to_json(Settings{}));
  write_seed("device_json", "grid_3x2_and_bar.json",
             *settings_to_json(
                 Settings{.grid = {3, 2}, .bar = {Reading::gpu, Reading::temp, Reading::disk_busy, Reading::battery}}));
  // Hand-written, since settings_to_json would only write values that settings_from_json accepts.
  write_seed("device_json", "off_the_ladder.json", R"({"grid": {"cols": 5, "rows": 3}, "bar": ["cpu", 7]})");

  // A starter with a picture of each kind, as `deck export` writes it.
  Portable deck{.schema_version = 1,
                .profile = fuzz::starter_profiles_read().front(),
                .dependencies = {{"com.example.lights", "1.2.0"}},
                .icons = {}};
  // Only the first tile refers to a picture; logo.gif sits in the icons map with no tile using it.
  deck.profile.pages[0][0].icon = "icons/gradient.png";
  deck.icons["icons/gradient.png"] = base64_encode(png_of(test::gradient_image(8, 6, true)));
  deck.icons["logo.gif"] = base64_encode(test::make_gif(2, 1, {0x112233, 0x445566}, {0, 1}));
  write_seed("deck_file", "default_with_pictures.deck", *portable_to_json(deck));
  // An icon path that climbs out of the folder, for the deck target's check that written pictures
  // have plain relative paths.
  write_seed(
      "deck_file", "path_outside.deck",
      R"({"schemaVersion": 1, "profile": {"name": "x", "pages": [[{"label": "A"}]]}, "icons": {"../evil.png": "AAAA"}})");

  copy_seed("manifest", "assets/packages/hello.korrimand");
  copy_seed("manifest", "assets/packages/system.korrimand");
  write_seed(
      "manifest", "everything.korrimand",
      test::package_text(
          "com.example.lights",
          {
              {"permissions", {"automation", "network", "process.launch"}},
              {"minimumVersion", "0.2.0"},
              {"dependsOn", {{{"id", "com.korrimand.system"}, {"version", "1.0.0"}}}},
              {"actions",
               {{{"id", "wave"}, {"type", "notify"}, {"body", "hi"}},
                {{"id", "ping"}, {"type", "http"}, {"url", "https://example.com/ping"}, {"method", "POST"}}}},
              {"states", {{{"id", "level"}, {"unit", "%"}}}},
              {"widgets", {{{"id", "gauge"}, {"type", "arc"}, {"source", "com.example.lights.level"}, {"max", 100}}}},
              {"rules",
               {{{"id", "greet"},
                 {"when", "application.changed"},
                 {"do", "com.example.lights.wave"},
                 {"if", {{"type", "all"}, {"conditions", {{{"type", "app_is"}, {"app", "code.exe"}}}}}}}}},
          }));

  write_seed("usage", "dev.tsv", test::dev_usage_log(test::fixture_now));
  // Fields with spaces around them and a "+5" value, beside plain ones.
  write_seed("timers", "deck-timers.tsv", "break\t0\t1741593000\t0\nstandup\t120\t0\t1\ntea\t+5\t 0 \t 1 \n");
  write_seed("toggles", "deck-toggles.tsv", "lights\t0\nmute\t1\nvpn\t 1 \n");

  // Seeds are numbered from 1, chord_1 to chord_10, in list order.
  int chord_number = 0;
  for (const auto* chord : {"ctrl+c", " Ctrl + C ", "control+SHIFT+alt+win+x", "ctrl++", "return+enter", "F24",
                            "pageup+delete", "win+~", "shift+1", "ctrl+alt+a+b+c"}) {
    write_seed("chord", fmt::format("chord_{}", ++chord_number), chord);
  }
  write_seed("command_line", "sync", "korrimand sync --all");
  // Quotes inside quotes, backslashes before quotes and at the end, and a trailing backslash.
  write_seed("command_line", "quoted_path_and_escapes",
             R"("C:\Program Files\korrimand.exe" notify "a \"b\"" --from CI a\\\"b "end\\" trailing\)");
  write_seed("command_line", "unterminated", "k a\"b c\"d \"unterminated quote");
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the corpus folder; anything else prints usage and exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-seeds CORPUS-FOLDER\n");
    return 2;
  }
  // Set before any seed function runs, since each writes beneath it.
  corpus = argv[1];
  frame_seeds();
  vdeck_seeds();
  link_seeds();
  config_seeds();
  hex_seeds();
  // The same pictures go under both targets, each in its own folder.
  picture_seeds("picture");
  picture_seeds("backdrop");
  handoff_seeds();
  text_seeds();
  return 0;
}
