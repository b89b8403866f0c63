/*
 * Plays the board's bootloader byte by byte. receive gathers each command byte and its arguments,
 * start_command sets how many arguments to wait for, and run_command acts on flash, EEPROM or the
 * byte address, appending answers to a fixed output buffer through reply. Block commands go
 * through block_write and block_read. enter resets the address, the pending command, the exit flag
 * and the output at each restart, but flash, EEPROM and faults persist. finished tells when "E" or
 * silence ends the session, and image_version scans application flash for the version tag.
 */
#include "vdeck/bootloader.h"

#include <algorithm>

#include <fmt/format.h>

namespace korrimand::vdeck {
namespace {

constexpr std::uint8_t carriage_return = '\r';
constexpr std::uint8_t unknown = '?';
constexpr std::uint8_t low_fuse = 0xFF;
constexpr std::uint8_t high_fuse = 0xD8;
constexpr std::uint8_t extended_fuse = 0xCB;
constexpr std::uint8_t lock_bits = 0x2F;

// How many argument bytes follow each command byte (block commands add their data later).
std::size_t argument_count(std::uint8_t command) {
  // "B" and "g" take length high, length low and memory type. For "B" the data bytes are added
  // once the length is known.
  switch (command) {
    case 'A': return 2;
    case 'T': case 'x': case 'y': case 'l': case 'c': case 'C': case 'D': return 1;
    case 'B': case 'g': return 3;
    default: return 0;
  }
}

}  // namespace

Bootloader::Bootloader(Version version) {
  // Erased flash reads 0xFF, as on the chip.
  flash_.fill(0xFF);
  // The bootloader's own code, so that reading the top 4 KiB shows something other than erased flash.
  for (std::size_t i = application_size; i < flash_size; ++i) flash_[i] = static_cast<std::uint8_t>(i * 7 + 0x0C);
  // A jump, then the version tag: enough of a sketch to carry its version.
  std::string sketch = {'\x0C', '\x94', '\x34', '\x00'};
  sketch += fmt::format("{}{}", firmware_version_tag, format_version(version));
  std::copy(sketch.begin(), sketch.end(), flash_.begin());
  // The NUL ends the version text for image_version.
  flash_[sketch.size()] = 0;
  eeprom_.fill(0xFF);
}

void Bootloader::enter(std::uint64_t now_ms) {
  address_ = 0;
  pending_ = false;
  exited_ = false;
  last_byte_ms_ = now_ms;
  output_size_ = 0;
}

bool Bootloader::finished(std::uint64_t now_ms) const {
  // With the last byte at 1000 ms, the session is finished from 9000 ms on. Before any byte, the
  // time given to enter counts.
  return exited_ || now_ms >= last_byte_ms_ + silence_limit_ms;
}

void Bootloader::receive(std::span<const std::uint8_t> bytes, std::uint64_t now_ms) {
  // An empty call does not reset the silence clock.
  if (!bytes.empty()) last_byte_ms_ = now_ms;
  for (const std::uint8_t byte : bytes) {
    // Bytes after "E" are ignored, here and in later calls, until enter.
    if (exited_) return;
    if (!pending_) {
      start_command(byte);
      continue;
    }
    arguments_[have_++] = byte;
    // At the third byte of "B" the length is known. 0x00 0x80 'F' gives length 128, so 131
    // argument bytes in all.
    if (have_ == 3 && command_ == 'B') {
      const std::size_t length = (std::size_t{arguments_[0]} << 8) | arguments_[1];
      // arguments_ has room for 256 data bytes after the three header bytes; 257 or more is
      // refused.
      if (length > arguments_.size() - 3) {
        // More than any page: refuse, and read what follows as commands.
        pending_ = false;
        reply(unknown);
        continue;
      }
      need_ = 3 + length;
    }
    // A length of 0 makes need_ equal to 3 here, so the block runs at once with no data.
    if (have_ == need_) run_command();
  }
}

void Bootloader::start_command(std::uint8_t command) {
  command_ = command;
  have_ = 0;
  need_ = argument_count(command);
  pending_ = true;
  // Commands without arguments run on their byte.
  if (need_ == 0) run_command();
}

void Bootloader::reply(std::span<const std::uint8_t> bytes) {
  // Output holds 1024 bytes; anything beyond that is dropped until clear_output.
  const std::size_t room = output_.size() - output_size_;
  const std::size_t count = std::min(room, bytes.size());
  std::copy_n(bytes.begin(), count, output_.begin() + static_cast<std::ptrdiff_t>(output_size_));
  output_size_ += count;
}

void Bootloader::run_command() {
  // Cleared first, so the next byte starts a new command.
  pending_ = false;
  switch (command_) {
    case 0x1B: break;  // ESC: a sync byte, never answered
    case 'S': reply(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("CATERIN"), 7)); break;
    case 'V': reply(std::array<std::uint8_t, 2>{'1', '0'}); break;
    case 'p': reply('S'); break;
    case 'a': reply('Y'); break;
    case 'b':
      // A bootloader without block mode answers the one byte "N", as AVR109 has it.
      if (const auto size = faults_.block_size) {
        // The size goes high byte first; the default page size of 128 answers 'Y', 0, 128.
        reply(std::array<std::uint8_t, 3>{'Y', static_cast<std::uint8_t>(*size >> 8), static_cast<std::uint8_t>(*size & 0xFF)});
      } else {
        reply('N');
      }
      break;
    case 't': reply(std::array<std::uint8_t, 2>{0x44, 0x00}); break;
    // The signature goes out last byte first, as the board's bootloader sends it.
    case 's': reply(std::array<std::uint8_t, 3>{signature[2], signature[1], signature[0]}); break;
    case 'T': case 'x': case 'y': case 'P': case 'L': case 'l': reply(carriage_return); break;
    case 'e':
      // Only application flash is erased; the bootloader's section keeps its bytes.
      std::fill_n(flash_.begin(), application_size, std::uint8_t{0xFF});
      reply(carriage_return);
      break;
    case 'A':
      // "A" takes a word address: 0x01 0x00 is word 256, which is byte 512.
      address_ = ((std::uint32_t{arguments_[0]} << 8) | arguments_[1]) * 2;
      reply(carriage_return);
      break;
    case 'B': block_write(); break;
    case 'g': block_read(); break;
    case 'c':
    case 'C': {
      // "c" sets the low byte at the address and "C" the high byte after it, then steps one word.
      // Bytes aimed at the bootloader section are dropped but still answered.
      const std::uint32_t at = address_ + (command_ == 'C' ? 1 : 0);
      if (at < application_size) flash_[at] = arguments_[0];
      if (command_ == 'C') address_ += 2;
      reply(carriage_return);
      break;
    }
    case 'm': reply(carriage_return); break;
    case 'R': {
      // Reads one word, high byte first, wrapping at the end of flash.
      const std::uint32_t at = address_ % flash_size;
      reply(std::array<std::uint8_t, 2>{flash_[(at + 1) % flash_size], flash_[at]});
      address_ += 2;
      break;
    }
    case 'D':
      // The EEPROM index is the word address given to "A" (the byte address halved), so each byte
      // steps the address by 2: "A" 0x00 0x10 makes the address 32 and the index 16.
      eeprom_[(address_ >> 1) % eeprom_size] = arguments_[0];
      address_ += 2;
      reply(carriage_return);
      break;
    case 'd':
      reply(eeprom_[(address_ >> 1) % eeprom_size]);
      address_ += 2;
      break;
    case 'F': reply(low_fuse); break;
    case 'N': reply(high_fuse); break;
    case 'Q': reply(extended_fuse); break;
    case 'r': reply(lock_bits); break;
    case 'E':
      reply(carriage_return);
      exited_ = true;
      break;
    default: reply(unknown); break;
  }
}

void Bootloader::block_write() {
  const std::size_t length = (std::size_t{arguments_[0]} << 8) | arguments_[1];
  const std::uint8_t memory = arguments_[2];
  const auto data = std::span<const std::uint8_t>(arguments_.data() + 3, length);
  if (memory == 'F') {
    // The bootloader's own section is locked: a write reaching into it changes nothing.
    if (address_ + length > application_size) {
      reply(unknown);
      return;
    }
    // Any address below the limit is accepted, whether or not it starts a page.
    std::copy(data.begin(), data.end(), flash_.begin() + address_);
    address_ += static_cast<std::uint32_t>(length);
    reply(carriage_return);
  } else if (memory == 'E') {
    for (const std::uint8_t byte : data) {
      eeprom_[(address_ >> 1) % eeprom_size] = byte;
      address_ += 2;
    }
    reply(carriage_return);
  } else {
    reply(unknown);
  }
}

void Bootloader::block_read() {
  const std::size_t length = (std::size_t{arguments_[0]} << 8) | arguments_[1];
  const std::uint8_t memory = arguments_[2];
  // An unknown memory type is refused with the address unchanged.
  if (memory != 'F' && memory != 'E') {
    reply(unknown);
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (memory == 'F') {
      // Flash reads step byte by byte and wrap. corrupt_read is matched against the wrapped
      // address, and every bit of that byte is inverted.
      const std::uint32_t at = address_++ % flash_size;
      reply(faults_.corrupt_read == at ? static_cast<std::uint8_t>(~flash_[at]) : flash_[at]);
    } else {
      reply(eeprom_[(address_ >> 1) % eeprom_size]);
      address_ += 2;
    }
  }
}

std::optional<Version> Bootloader::image_version() const {
  const auto application = std::span<const std::uint8_t>(flash_.data(), application_size);
  auto at = application.begin();
  for (;;) {
    // Each match is tried in turn. The version text runs to the next NUL or to the end of
    // application flash, and a match that does not parse resumes the search one byte past its
    // start.
    at = std::search(at, application.end(), firmware_version_tag.begin(), firmware_version_tag.end());
    if (at == application.end()) return std::nullopt;
    const auto start = at + static_cast<std::ptrdiff_t>(firmware_version_tag.size());
    // A tag at the very end of application flash has no version after it.
    if (start == application.end()) return std::nullopt;
    const auto end = std::find(start, application.end(), std::uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(&*start), static_cast<std::size_t>(end - start));
    if (auto version = parse_version(text)) return version;
    ++at;
  }
}

}  // namespace korrimand::vdeck
