/*
 * Writes a firmware image to the deck over its serial bootloader. The image comes from a named
 * Intel HEX file or from the image the build carries. The bootloader port is either found waiting
 * or reached by a 1200-baud touch on the running sketch's port. The dialogue then runs in a fixed
 * order: identify and learn the page size, select the device, enter program mode, write every
 * padded page, read them all back, leave program mode and exit. Every port list, open, clock
 * reading and pause goes through FlashPorts, and system_flash_ports supplies the real ones.
 */
#include "firmware/flash.h"

#include <algorithm>
#include <array>
#include <thread>

#include <fmt/ranges.h>

#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "firmware/carried_firmware.h"
#include "ports/virtual_ports.h"
#include "firmware/intel_hex.h"
#include "platform/files.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using Port = std::unique_ptr<platform::SerialPort>;

// Caps both the file size check and the read itself at 1 MiB.
constexpr std::uintmax_t max_hex_file_size = 1'048'576;
constexpr std::uint16_t bootloader_product_id = 0x0036;
constexpr std::uint16_t sketch_product_id = 0x8036;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::size_t default_page_size = 128;
constexpr std::size_t max_page_size = 256;
constexpr auto reply_limit = 2s;
constexpr auto poll_interval = 200ms;

// Only USB ports whose vendor id is one of the two listed count as the board.
bool board_vendor(const platform::SerialPortInfo& port) {
  return port.usb && (port.vendor_id == 0x2341 || port.vendor_id == 0x2A03);
}

// A failed listing counts as no port. The first board port in list order with the wanted product
// id wins.
std::optional<std::string> first_port(const FlashPorts& ports, std::uint16_t product_id) {
  auto listed = ports.list();
  if (!listed) return std::nullopt;
  for (const auto& port : *listed) {
    if (board_vendor(port) && port.product_id == product_id) return port.name;
  }
  return std::nullopt;
}

// Opens a port, retrying every 200 ms until `patience` has passed; the last error when it never opens.
Result<Port> open_patiently(const FlashPorts& ports, std::string_view name, const platform::SerialSettings& settings,
                            std::chrono::milliseconds patience) {
  // The deadline is checked after each attempt, so there is always at least one open, and the
  // result of the last attempt is returned.
  const auto deadline = ports.now() + patience;
  for (;;) {
    auto port = ports.open(name, settings);
    if (port || ports.now() >= deadline) return port;
    ports.sleep(poll_interval);
  }
}

// Polls every 200 ms for up to 10 seconds for a port with the bootloader's product id.
Result<std::string> wait_for_bootloader(const FlashPorts& ports) {
  const auto deadline = ports.now() + 10s;
  for (;;) {
    if (auto bootloader = first_port(ports, bootloader_product_id)) return *bootloader;
    if (ports.now() >= deadline) {
      return fail("the bootloader never appeared - the deck may need unplugging and plugging back in");
    }
    ports.sleep(poll_interval);
  }
}

// The 1200-baud touch: the sketch restarts the board into its bootloader when the port closes so.
Status touch_sketch(const FlashPorts& ports, const std::string& name) {
  // Opening is retried for up to 3 seconds while another holder may still be letting the port go.
  // Dropping DTR is followed by a pause, and the port closes when the returned pointer is
  // destroyed at the end of the function.
  auto port = open_patiently(ports, name, platform::SerialSettings{1200, 200ms, true}, 3s);
  if (!port) return fail(wrap(port.error(), fmt::format("opening {} at 1200 baud - is something else holding it?", name)));
  ports.sleep(100ms);
  (void)(*port)->set_dtr(false);  // a port without a DTR line still hands over on close
  ports.sleep(100ms);
  return {};
}

// A bootloader already on the bus is used as it is. Otherwise a sketch port is touched and the
// bootloader awaited with its own 10 seconds. With neither present the search repeats every 200 ms
// for up to 10 seconds.
Result<std::string> find_bootloader(const FlashPorts& ports, const ProgressSink& progress) {
  const auto deadline = ports.now() + 10s;
  for (;;) {
    if (auto bootloader = first_port(ports, bootloader_product_id)) {
      progress(fmt::format("bootloader already waiting on {}", *bootloader));
      return *bootloader;
    }
    if (auto sketch = first_port(ports, sketch_product_id)) {
      progress(fmt::format("asking the sketch on {} to hand over to the bootloader", *sketch));
      if (auto touched = touch_sketch(ports, *sketch); !touched) return std::unexpected(touched.error());
      auto bootloader = wait_for_bootloader(ports);
      if (bootloader) progress(fmt::format("bootloader on {}", *bootloader));
      return bootloader;
    }
    if (ports.now() >= deadline) return fail("no deck found - is it plugged in, and has the daemon released the port?");
    ports.sleep(poll_interval);
  }
}

// Reads until `reply` holds `expected` bytes or the deadline passes. Each read waits at most until
// the deadline, so a reply that trickles in cannot stretch the limit.
Status read_reply(const FlashPorts& ports, platform::SerialPort& port, std::vector<std::uint8_t>& reply,
                  std::size_t expected, std::chrono::steady_clock::time_point deadline) {
  std::array<std::uint8_t, 256> buffer{};
  while (reply.size() < expected) {
    // Each read's timeout is the smaller of the time left and two seconds, and the loop fails once
    // no time is left, whatever has arrived so far.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ports.now());
    if (left <= std::chrono::milliseconds::zero()) {
      return fail("bootloader went quiet after {} of {} reply bytes", reply.size(), expected);
    }
    if (auto timed = port.set_timeout(std::min<std::chrono::milliseconds>(left, reply_limit)); !timed) return timed;
    // Asks for no more than the bytes still expected, so any byte of a later reply stays unread in
    // the port.
    const auto wanted = std::min(buffer.size(), expected - reply.size());
    auto got = port.read(std::span(buffer).first(wanted));
    if (!got) return std::unexpected(got.error());
    reply.insert(reply.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  return {};
}

// The flush follows the write so the whole command is sent before its reply is awaited.
Status send_command(platform::SerialPort& port, const std::vector<std::uint8_t>& command) {
  if (auto written = port.write(command); !written) return written;
  return port.flush();
}

// One AVR109 command: the whole command out, then exactly `expected` reply bytes within 2 seconds.
Result<std::vector<std::uint8_t>> exchange(const FlashPorts& ports, platform::SerialPort& port,
                                           const std::vector<std::uint8_t>& command, std::size_t expected) {
  if (auto sent = send_command(port, command); !sent) return std::unexpected(sent.error());
  std::vector<std::uint8_t> reply;
  if (auto read = read_reply(ports, port, reply, expected, ports.now() + reply_limit); !read) {
    return std::unexpected(read.error());
  }
  return reply;
}

Status exchange_expecting_cr(const FlashPorts& ports, platform::SerialPort& port, const std::vector<std::uint8_t>& command,
                             std::string_view step) {
  auto reply = exchange(ports, port, command, 1);
  if (!reply) return std::unexpected(reply.error());
  // Any single byte other than CR fails the step, and the message shows the byte in hex.
  if ((*reply)[0] != carriage_return) {
    return fail("{}: bootloader answered [{:02X}] instead of CR", step, fmt::join(*reply, ", "));
  }
  return {};
}

// Bytes below 0x80 pass through as they are; each other byte becomes the three-byte UTF-8 form of
// U+FFFD, so the text in an error stays valid UTF-8.
std::string lossy_text(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const auto byte : bytes) {
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      text += "\xEF\xBF\xBD";  // each stray byte becomes U+FFFD
    }
  }
  return text;
}

Result<std::size_t> identify(const FlashPorts& ports, platform::SerialPort& port) {
  // The bootloader must answer 'S' with exactly the seven bytes "CATERIN"; anything else is
  // reported as text and stops the flash.
  auto identity = exchange(ports, port, {'S'}, 7);
  if (!identity) return std::unexpected(identity.error());
  if (lossy_text(*identity) != "CATERIN") {
    return fail("the device on this port is not a Korrimand bootloader (it identifies as {})", lossy_text(*identity));
  }
  // Block support: "Y" and the size (big-endian), or the one byte "N" from a bootloader without it.
  if (auto sent = send_command(port, {'b'}); !sent) return std::unexpected(sent.error());
  const auto deadline = ports.now() + reply_limit;
  std::vector<std::uint8_t> block;
  if (auto read = read_reply(ports, port, block, 1, deadline); !read) return std::unexpected(read.error());
  // Without block support the page size falls back to 128.
  if (block[0] != 'Y') return default_page_size;
  // The same vector is read up to three bytes, so 'Y', 0x00, 0x80 yields a page size of 128. A
  // size of 0 or above 256 is refused.
  if (auto read = read_reply(ports, port, block, 3, deadline); !read) return std::unexpected(read.error());
  const std::size_t page_size = static_cast<std::size_t>(block[1]) << 8 | block[2];
  if (page_size == 0 || page_size > max_page_size) {
    return fail("bootloader reports an implausible page size of {} bytes", page_size);
  }
  return page_size;
}

// Builds a block command with the length in big-endian order and 'F' last, e.g. 'B' with 128 gives
// 'B', 0x00, 0x80, 'F'.
std::vector<std::uint8_t> with_length(char command, std::size_t length) {
  return {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length & 0xFF), 'F'};
}

Status set_address(const FlashPorts& ports, platform::SerialPort& port, std::size_t byte_address) {
  // The bootloader takes word addresses, so byte address 256 is sent as word 128: 'A', 0x00, 0x80.
  const std::size_t word = byte_address / 2;
  return exchange_expecting_cr(
      ports, port, {'A', static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)}, "set address");
}

Status write_pages(const FlashPorts& ports, platform::SerialPort& port, const std::vector<std::uint8_t>& padded,
                   std::size_t page_size) {
  // Every page is addressed before its write, at byte offsets 0, 128, 256 and so on for 128-byte
  // pages. The padded image is a whole number of pages, so each block copies exactly page_size
  // bytes.
  for (std::size_t page = 0; page * page_size < padded.size(); ++page) {
    if (auto addressed = set_address(ports, port, page * page_size); !addressed) return addressed;
    auto command = with_length('B', page_size);
    const auto start = padded.begin() + static_cast<std::ptrdiff_t>(page * page_size);
    command.insert(command.end(), start, start + static_cast<std::ptrdiff_t>(page_size));
    if (auto written = exchange_expecting_cr(ports, port, command, fmt::format("write page {}", page)); !written) {
      return written;
    }
  }
  return {};
}

// The bootloader advances its address after each read, so only the first read is addressed.
Status verify_pages(const FlashPorts& ports, platform::SerialPort& port, const std::vector<std::uint8_t>& padded,
                    std::size_t page_size) {
  if (auto addressed = set_address(ports, port, 0); !addressed) return addressed;
  // The whole padded image is compared, the 0xFF padding included, and the first differing byte is
  // reported with its address.
  for (std::size_t page = 0; page * page_size < padded.size(); ++page) {
    auto read_back = exchange(ports, port, with_length('g', page_size), page_size);
    if (!read_back) return std::unexpected(read_back.error());
    for (std::size_t offset = 0; offset < page_size; ++offset) {
      const auto address = page * page_size + offset;
      if ((*read_back)[offset] != padded[address]) {
        return fail("verify failed at 0x{:04X}: wrote {:02X} but read back {:02X}", address, padded[address],
                    (*read_back)[offset]);
      }
    }
  }
  return {};
}

Status run_dialogue(const FlashPorts& ports, platform::SerialPort& port, const FlashImage& image,
                    const ProgressSink& progress) {
  auto page_size = identify(ports, port);
  if (!page_size) return std::unexpected(page_size.error());
  if (auto selected = exchange_expecting_cr(ports, port, {'T', 'D'}, "select device"); !selected) return selected;
  if (auto entered = exchange_expecting_cr(ports, port, {'P'}, "enter program mode"); !entered) return entered;
  auto padded = image.bytes;
  // Rounds the image up to whole pages filled with 0xFF: 300 bytes with 128-byte pages gives (300
  // + 127) / 128 * 128 = 384.
  padded.resize((padded.size() + *page_size - 1) / *page_size * *page_size, 0xFF);
  progress(fmt::format("writing {} bytes in {}-byte pages", padded.size(), *page_size));
  if (auto written = write_pages(ports, port, padded, *page_size); !written) return written;
  progress("verifying");
  if (auto verified = verify_pages(ports, port, padded, *page_size); !verified) return verified;
  if (auto left = exchange_expecting_cr(ports, port, {'L'}, "leave program mode"); !left) return left;
  (void)exchange(ports, port, {'E'}, 1);
  progress("done - the deck is restarting");
  return {};
}

}  // namespace

// The real FlashPorts: port listing that logs through log_line, the system's serial open, the
// steady clock and a sleep of the calling thread.
FlashPorts system_flash_ports() {
  return FlashPorts{
      [] { return ports::list_ports(log_line); },
      [](std::string_view name, const platform::SerialSettings& settings) {
        return platform::open_serial_port(name, settings);
      },
      [] { return std::chrono::steady_clock::now(); },
      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
  };
}

// Without a file the carried image is parsed on each call. With a file the label is its path, and
// the size check runs before the read so an oversized file gets its own message.
Result<FlashImage> load_flash_image(const std::optional<std::filesystem::path>& file) {
  if (!file) {
    const auto carried = carried_firmware();
    if (!carried) return fail("{}", no_carried_firmware_message);
    auto bytes = parse_hex(carried->hex);
    if (!bytes) return std::unexpected(wrap(bytes.error(), "the carried firmware image"));
    return FlashImage{fmt::format("firmware {}", format_version(carried->version)), std::move(*bytes)};
  }
  const auto label = utf8_of(*file);
  std::error_code error;
  const auto size = std::filesystem::file_size(*file, error);  // fails for all but a regular file
  // When the size cannot be read the check is skipped, and the capped read below reports the
  // problem instead.
  if (!error && size > max_hex_file_size) return fail("{} is {} bytes - that is not an Intel HEX file", label, size);
  auto text = platform::read_file(*file, max_hex_file_size);
  if (!text) return fail(wrap(text.error(), fmt::format("reading {}", label)));
  auto bytes = parse_hex(*text);
  if (!bytes) return fail(wrap(bytes.error(), fmt::format("in {}", label)));
  return FlashImage{label, std::move(*bytes)};
}

Status write_firmware(const FlashPorts& ports, const FlashImage& image, const ProgressSink& progress,
                      const std::filesystem::path& data_folder) {
  // Integer percentage of the application flash, rounded down.
  progress(fmt::format("{} - {} bytes ({}% of the {} available)", image.label, image.bytes.size(),
                       image.bytes.size() * 100 / application_flash_end, application_flash_end));
  auto bootloader = find_bootloader(ports, progress);
  if (!bootloader) return std::unexpected(bootloader.error());
  std::error_code ignored;
  // The sync record is removed once a bootloader is found and before anything is written. The
  // progress line then tells the user that the next sync rewrites every icon.
  std::filesystem::remove(data_folder / "deck-sync.json", ignored);
  progress("the card's contents are no longer known - the next sync will rewrite every icon");
  // The bootloader is opened at 57600 baud, with up to 5 seconds of retries while its port
  // appears.
  auto port = open_patiently(ports, *bootloader, platform::SerialSettings{57600, 2000ms, true}, 5s);
  if (!port) return fail(wrap(port.error(), fmt::format("opening bootloader on {}", *bootloader)));
  return run_dialogue(ports, **port, image, progress);
}

Status flash_firmware(const std::optional<std::filesystem::path>& file, const ProgressSink& progress) {
  auto image = load_flash_image(file);
  if (!image) return std::unexpected(image.error());
  return write_firmware(system_flash_ports(), *image, progress, data_dir());
}

}  // namespace korrimand
