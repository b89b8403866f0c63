#pragma once
// The program in front and auto-follow: the window in front as the deck and the profile rules see
// it, the folding of any text to the panel's printable ASCII, the choice of the profile that fits,
// pinning, and the running programs Studio offers for a profile.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foreground.h"
#include "profile/profile.h"

namespace korrimand {

/// Titles longer than this keep their first 36 characters and "..".
inline constexpr std::size_t deck_title_limit = 38;

/// The window in front, read for the deck.
struct Foreground {
  std::string process;     ///< the image's file name, ASCII letters lower-cased; empty when unreadable
  std::string image_path;  ///< the image's full path; empty when unreadable
  std::string title;       ///< deck_title of the window's title
  bool operator==(const Foreground&) const = default;
};

/// One running program as Studio lists it.
struct ProgramWindow {
  std::string process;
  std::string title;  ///< deck_title of its window's title
  bool operator==(const ProgramWindow&) const = default;
};

/// UTF-8 text in the deck's printable ASCII: Latin-1 letters lose their accents, arrows, bullets,
/// quotes and dashes become their ASCII look-alikes, zero-width characters vanish, and every other
/// character (an invalid byte too) becomes "?", a run of them and of "?" one "?".
[[nodiscard]] std::string fold_for_deck(std::string_view text);

/// A window title for the deck: folded, its words joined by single spaces, and past 38 characters
/// its first 36 and "..".
[[nodiscard]] std::string deck_title(std::string_view title);

/// The file name of an image path (after the last "/" or "\"), ASCII letters lower-cased.
[[nodiscard]] std::string process_name(std::string_view image_path);

/// A window as the OS reports it, read for the deck.
[[nodiscard]] Foreground foreground_from(const platform::WindowInfo& window);

/// What tells one program from another for its icon: the image path, else the process, else the title.
[[nodiscard]] const std::string& application_identity(const Foreground& foreground);

/// The window in front, read afresh; nothing when there is none. When windows cannot be read here at
/// all (no X display), the first call logs why.
[[nodiscard]] std::optional<Foreground> read_foreground();

/// The index of the profile auto-follow shows: the first, in load order, whose rules fit the window
/// (its name as the process when it has no rules, its `match` entries, its `match_title` in the
/// title; ASCII letters compared without case), else the first named exactly "default", else 0. A
/// `match` entry or a name "x.exe" also fits the process "x", as Linux names programs without ".exe".
[[nodiscard]] std::size_t choose_profile(const std::vector<Profile>& profiles,
                                         const std::optional<Foreground>& foreground);

/// One entry per process of windows listed front to back: sorted by process name (bytes, stable, so
/// the front-most window of a process is kept), without windows whose process or title is empty.
[[nodiscard]] std::vector<ProgramWindow> programs_of(const std::vector<platform::WindowInfo>& windows);

/// programs_of the visible windows; empty when they cannot be read.
[[nodiscard]] std::vector<ProgramWindow> list_windows();

/// Flips the pinned flag and logs "auto-follow pinned" or "auto-follow resumed".
void toggle_pin(bool& pinned);

}  // namespace korrimand
