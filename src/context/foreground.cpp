/*
 * Turns what the OS reports about windows into what the deck and the profile rules use. Text is
 * decoded from UTF-8 and folded one character at a time to printable ASCII. Titles are then
 * collapsed to single-spaced words and cut to the deck's limit, and image paths are cut down to a
 * lower-cased file name. choose_profile tries each profile in order with profile_fits, which
 * combines names_process and title_contains, and then falls back to "default" or 0. programs_of
 * keeps one entry per process, and read_foreground logs only once when windows cannot be read.
 */
#include "context/foreground.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "base/letter_case.h"
#include "base/text.h"
#include "base/utf8.h"
#include "home/log.h"

namespace korrimand {
namespace {

// U+00C0 to U+00FF without their accents; the signs among them (x, /) keep their look.
constexpr std::string_view latin1_letters = "AAAAAAECEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaeceeeeiiiidnooooo/ouuuuypy";
// The table holds exactly one entry per code point from 0xC0 to 0xFF, 64 in all.
static_assert(latin1_letters.size() == 0x100 - 0xC0);

// What one character folds to: a character, '\0' for nothing, '?' for unknown.
char fold_character(char32_t character) {
  // Printable ASCII passes unchanged; control characters and 0x7F fall through to the default '?'.
  if (character >= 0x20 && character <= 0x7E) return static_cast<char>(character);
  // Indexed by offset: 0xC0 reads entry 0 and 0xFF reads entry 63, the last.
  if (character >= 0xC0 && character <= 0xFF) return latin1_letters[character - 0xC0];
  switch (character) {
    case 0x00A0: return ' ';
    case 0x00AB: case 0x2190: return '<';
    case 0x00BB: case 0x2192: case 0x27A1: return '>';
    case 0x00B7: case 0x2022: case 0x25CB: case 0x25CF: case 0x2B24: return '*';
    case 0x2018: case 0x2019: case 0x201B: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return '-';
    case 0x2026: return '.';
    // Zero-width characters, direction marks and the byte-order mark return '\0', which
    // fold_for_deck drops.
    case 0x200B: case 0x200C: case 0x200D: case 0x200E: case 0x200F: case 0x2060: case 0xFEFF: return '\0';
    default: return '?';
  }
}

// A name from a profile fits the process as it is, or without ".exe": Windows names images with
// it, Linux without, and one profile serves both.
bool names_process(std::string_view name, std::string_view process) {
  if (equal_ignoring_ascii_case(name, process)) return true;
  constexpr std::string_view windows_extension = ".exe";
  // A name no longer than ".exe" cannot be a non-empty stem plus ".exe", and the check keeps the
  // subtraction below from going past the start.
  if (name.size() <= windows_extension.size()) return false;
  const auto stem = name.substr(0, name.size() - windows_extension.size());
  // For example, name "Code.EXE" and process "code": the last four bytes ".EXE" match without case
  // and the stem "Code" matches "code", so the result is true.
  return equal_ignoring_ascii_case(name.substr(stem.size()), windows_extension) && equal_ignoring_ascii_case(stem, process);
}

bool any_names_process(const std::vector<std::string>& names, std::string_view process) {
  return std::ranges::any_of(names, [&](const std::string& name) { return names_process(name, process); });
}

bool title_contains(std::string_view title, std::string_view part) {
  return ascii_lower(title).find(ascii_lower(part)) != std::string::npos;
}

bool profile_fits(const Profile& profile, std::string_view process, std::string_view title) {
  const bool has_match = !profile.match.empty();
  const bool has_title = !profile.match_title.empty();
  // The empty-process check matters here: names_process("", "") is true, so without it a profile
  // with an empty name would fit an unreadable window.
  if (!has_match && !has_title) return !process.empty() && names_process(profile.name, process);
  if (has_match && !has_title) return !process.empty() && any_names_process(profile.match, process);
  if (has_match) return any_names_process(profile.match, process) && title_contains(title, profile.match_title);
  // Title only: the process is ignored, so this fits even when the process could not be read.
  return title_contains(title, profile.match_title);
}

}  // namespace

std::string fold_for_deck(std::string_view text) {
  std::string folded;
  for (std::size_t at = 0; at < text.size();) {
    const auto character = decode_utf8(text, at);
    at += character.length;
    // Invalid sequences also become '?'; `at` has already moved past the decoded bytes.
    const char replacement = character.valid ? fold_character(character.scalar) : '?';
    if (replacement == '\0') continue;
    if (replacement == '?' && folded.ends_with('?')) continue;
    folded += replacement;
  }
  return folded;
}

std::string deck_title(std::string_view title) {
  // Folds first, so the word split and the length cut both work on ASCII bytes; a 40-character
  // result becomes its first 36 characters plus "..", 38 in all.
  const auto folded = fold_for_deck(title);
  std::string joined;
  for (const auto word : split_words(folded)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  // Folded text is ASCII, so characters are bytes.
  if (joined.size() > deck_title_limit) joined = joined.substr(0, deck_title_limit - 2) + "..";
  return joined;
}

std::string process_name(std::string_view image_path) {
  // Both separators are accepted: "C:\Apps\Code.EXE" gives "code.exe", a path with no separator is
  // lowered whole, and an empty path gives an empty process.
  const auto separator = image_path.find_last_of("/\\");
  return ascii_lower(separator == std::string_view::npos ? image_path : image_path.substr(separator + 1));
}

Foreground foreground_from(const platform::WindowInfo& window) {
  return Foreground{process_name(window.image_path), window.image_path, deck_title(window.title)};
}

const std::string& application_identity(const Foreground& foreground) {
  // Prefers the full path, so same-named programs in different folders stay apart. The result
  // refers into foreground and lives only as long as it does.
  if (!foreground.image_path.empty()) return foreground.image_path;
  return foreground.process.empty() ? foreground.title : foreground.process;
}

std::optional<Foreground> read_foreground() {
  if (const auto readable = platform::windows_readable(); !readable) {
    static std::once_flag told;
    // The static flag makes the reason appear once per run, though every such call returns
    // nothing.
    std::call_once(told, [&] { log_line(fmt::format("{}; auto-follow sees no window in front", readable.error())); });
    return std::nullopt;
  }
  const auto window = platform::foreground_window();
  if (!window) return std::nullopt;
  return foreground_from(*window);
}

std::size_t choose_profile(const std::vector<Profile>& profiles, const std::optional<Foreground>& foreground) {
  // With no window both views are empty: process rules refuse an empty process, and a non-empty
  // match_title is never found in an empty title, so only the fallbacks can choose.
  const std::string_view process = foreground ? std::string_view(foreground->process) : std::string_view();
  const std::string_view title = foreground ? std::string_view(foreground->title) : std::string_view();
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    if (profile_fits(profiles[index], process, title)) return index;
  }
  // Case-sensitive on purpose: only the starter profile's own name is the fallback.
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    if (profiles[index].name == "default") return index;
  }
  // An empty profile list also yields 0.
  return 0;
}

std::vector<ProgramWindow> programs_of(const std::vector<platform::WindowInfo>& windows) {
  std::vector<ProgramWindow> programs;
  for (const auto& window : windows) {
    ProgramWindow program{process_name(window.image_path), deck_title(window.title)};
    // Drops windows whose process could not be read or whose title folds to nothing.
    if (!program.process.empty() && !program.title.empty()) programs.push_back(std::move(program));
  }
  // The stable sort keeps the front-to-back order among windows of one process, and unique keeps
  // the first of each run, so the front-most window survives.
  std::ranges::stable_sort(programs, {}, &ProgramWindow::process);
  const auto repeated = std::ranges::unique(programs, {}, &ProgramWindow::process);
  // unique moves the repeats to the tail, and erase removes them.
  programs.erase(repeated.begin(), repeated.end());
  return programs;
}

std::vector<ProgramWindow> list_windows() {
  return programs_of(platform::visible_windows());
}

void toggle_pin(bool& pinned) {
  pinned = !pinned;
  log_line(pinned ? "auto-follow pinned" : "auto-follow resumed");
}

}  // namespace korrimand
