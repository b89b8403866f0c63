#pragma once
// The profile records as they are read from and written to the JSON files of the profiles folder,
// plus the records that carry them elsewhere: portable deck files and the tile library.
// Absent keys are std::optional or an empty value, exactly as the file format distinguishes them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/box.h"

namespace korrimand {

/// Action types in their fixed order (also the order of Studio's type list).
enum class ActionType : std::uint8_t {
  none,
  key,
  media,
  goto_page,
  goto_profile,
  launch,
  shell,
  http,
  url,
  pin_toggle,
  repeat,
  timer,
  toggle,
  oracle,
  join_meeting,
  text,
  extension,
  sequence,
  delay,
};

inline constexpr std::array<ActionType, 19> all_action_types = {
    ActionType::none,   ActionType::key,       ActionType::media,    ActionType::goto_page, ActionType::goto_profile,
    ActionType::launch, ActionType::shell,     ActionType::http,     ActionType::url,       ActionType::pin_toggle,
    ActionType::repeat, ActionType::timer,     ActionType::toggle,   ActionType::oracle,    ActionType::join_meeting,
    ActionType::text,   ActionType::extension, ActionType::sequence, ActionType::delay,
};

/// The JSON `type` of an action, such as "goto_page".
[[nodiscard]] std::string_view action_type_name(ActionType type);
/// The action type with this JSON name, if any (exact match).
[[nodiscard]] std::optional<ActionType> action_type_from_name(std::string_view name);

/// What a tap or a hold does: one tagged record. Only the fields of `type` mean anything; the
/// reader leaves the others at their defaults, so `==` compares actions as the file would.
struct ActionSpec {
  ActionType type = ActionType::none;
  std::string chord{};              ///< key: "ctrl+shift+t"
  std::string name{};               ///< media: "play", "next", ...; timer: the timer's name
  std::uint8_t page = 0;            ///< goto_page, counted from 0
  std::uint8_t profile = 0;         ///< goto_profile: position in profile order
  std::string path{};               ///< launch
  std::string args{};               ///< launch
  std::string command{};            ///< shell
  std::string url{};                ///< http, url
  std::string method{};             ///< http
  std::string body{};               ///< http
  std::uint16_t every = 0;          ///< repeat: milliseconds
  std::string action{};             ///< timer: "start_stop" or "reset"; extension: "package.id.action"
  std::uint32_t secs = 0;           ///< timer
  std::string state{};              ///< toggle: the state's name
  Box<ActionSpec> on{};             ///< toggle: run when the state turns on (type none by default)
  Box<ActionSpec> off{};            ///< toggle: run when it turns off
  std::string text{};               ///< text: what is typed
  std::vector<ActionSpec> steps{};  ///< sequence
  std::uint16_t ms = 0;             ///< delay

  bool operator==(const ActionSpec&) const = default;
};

/// Condition types in their fixed order.
enum class CondType : std::uint8_t {
  meeting_within,
  title_contains,
  app_is,
  state,
  time_between,
  field,
  all,
  any,
  not_,  // "not"
};

inline constexpr std::array<CondType, 9> all_cond_types = {
    CondType::meeting_within, CondType::title_contains, CondType::app_is, CondType::state,
    CondType::time_between,   CondType::field,          CondType::all,    CondType::any,
    CondType::not_,
};

/// The JSON `type` of a condition, such as "title_contains".
[[nodiscard]] std::string_view cond_type_name(CondType type);
/// The condition type with this JSON name, if any (exact match).
[[nodiscard]] std::optional<CondType> cond_type_from_name(std::string_view name);

/// A condition of an alternate or a package rule: one tagged record like ActionSpec.
struct Cond {
  CondType type = CondType::meeting_within;
  std::uint16_t minutes = 0;         ///< meeting_within
  std::string text{};                ///< title_contains
  std::string app{};                 ///< app_is: a process image name
  std::string key{};                 ///< state: the state's name
  std::optional<bool> is{};          ///< state: on or off
  std::optional<double> at_least{};  ///< state: lower bound of its number
  std::optional<double> at_most{};   ///< state: upper bound
  std::string from{};                ///< time_between: "22:30"
  std::string to{};                  ///< time_between
  std::string field{};               ///< field: the event field's name
  std::string field_is{};            ///< field: its `is`; empty means not given
  std::string contains{};            ///< field: empty means not given
  std::vector<Cond> conditions{};    ///< all, any
  Box<Cond> condition{};             ///< not

  bool operator==(const Cond&) const = default;
};

/// The face kinds that the daemon repaints; `widget` names a package widget.
enum class LiveKind : std::uint8_t { media, timer, disk, meeting, oracle, widget };

/// The JSON string of a live face kind ("widget" for the object form).
[[nodiscard]] std::string_view live_kind_name(LiveKind kind);

/// A tile's live face: one of the five names, or a package widget by id ("package.id.widget").
struct LiveFace {
  LiveKind kind = LiveKind::media;
  std::string widget{};  ///< only for LiveKind::widget

  bool operator==(const LiveFace&) const = default;
};

/// One alternate of a tile: what the tile becomes while `cond` holds. Absent parts are the tile's own.
struct Variant {
  Cond cond{};
  std::optional<std::string> label{};
  std::optional<std::string> bg{};
  std::optional<ActionSpec> tap{};

  bool operator==(const Variant&) const = default;
};

/// The colour of a tile that names none.
inline constexpr std::string_view default_tile_bg = "#37477a";

/// One tile of a page.
struct TileSpec {
  std::string label{};
  std::optional<LiveFace> live{};
  std::string icon{};  ///< picture path; empty for none
  std::string bg{default_tile_bg};
  ActionSpec tap{};   ///< left out or null in the file: type none
  ActionSpec hold{};  ///< left out or null in the file: type none
  bool tap_confirm = false;
  bool hold_confirm = false;
  std::vector<Variant> when{};  ///< alternates; the first whose condition holds wins

  bool operator==(const TileSpec&) const = default;
};

/// The backdrop behind every tile and the strip.
struct ScreenSpec {
  std::string color{};  ///< colour text; empty for none
  std::string image{};  ///< picture path; empty for none
  std::uint8_t tint = 0;

  bool operator==(const ScreenSpec&) const = default;
};

/// Tiles in grid order, row by row.
using Page = std::vector<TileSpec>;

/// One profile: one file "{name}.json" in the profiles folder.
struct Profile {
  std::string name{};
  std::vector<std::string> match{};  ///< process image names, such as "chrome.exe"
  std::string match_title{};         ///< window-title text; empty for none
  std::optional<ScreenSpec> screen{};
  std::vector<Page> pages{};

  bool operator==(const Profile&) const = default;
};

/// A package that something needs, with the version when it is known.
struct Dependency {
  std::string id{};
  std::optional<std::string> version{};

  bool operator==(const Dependency&) const = default;
};

/// A portable deck file: one profile with its pictures and the packages it needs.
struct Portable {
  std::uint32_t schema_version = 1;
  Profile profile{};
  std::vector<Dependency> dependencies{};      ///< the file's `requires`
  std::map<std::string, std::string> icons{};  ///< picture path as the profile writes it -> Base64

  bool operator==(const Portable&) const = default;
};

/// Where the library lists an entry: "common", "other", or under a program's image name.
struct LibraryGroup {
  enum class Kind : std::uint8_t { common, other, app };
  Kind kind = Kind::common;
  std::string app{};  ///< only for Kind::app, such as "excel.exe"

  bool operator==(const LibraryGroup&) const = default;
};

/// One ready-made tile of the tile library.
struct Entry {
  std::string name{};  ///< "Paste as plain text"
  LibraryGroup group{};
  TileSpec tile{};

  bool operator==(const Entry&) const = default;
};

}  // namespace korrimand
