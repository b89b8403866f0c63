#pragma once
// Studio's one application state. The window's thread owns it; a background job gets copies of what
// it needs and talks back only through its channel.

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/version.h"
#include "packages/registry.h"
#include "studio/device_state.h"
#include "profile/grid.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "studio/inspector_state.h"

namespace korrimand::studio {

using Clock = std::chrono::steady_clock;

/// The deck holds at most this many profiles.
inline constexpr std::size_t max_profiles = 16;
/// Each of the undo and redo stacks keeps at most this many steps.
inline constexpr std::size_t max_undo_steps = 32;
/// An ok message older than this shows as "ready".
inline constexpr std::chrono::seconds ok_message_life{6};

enum class StatusKind { info, ok, warning, error };

struct StatusMessage {
  StatusKind kind = StatusKind::info;
  std::string text{};
  Clock::time_point at{};
};

/// Stored indices count from 0; the user sees them from 1.
struct Selection {
  std::size_t profile = 0;
  std::size_t page = 0;
  std::size_t tile = 0;

  bool operator==(const Selection&) const = default;
};

/// A library entry that "Remove from library" took out, and where it stood among the user's entries.
struct RemovedEntry {
  Entry entry{};
  std::size_t position = 0;
};

/// One step of the undo or redo stack: a whole snapshot of the document.
struct UndoEntry {
  std::string label{};
  std::vector<Profile> profiles{};
  GridRaw grid{};
  Selection selection{};
  std::optional<RemovedEntry> removed_entry{};
};

/// The profile fields that are typed into and committed as one step.
enum class TextField { name, programs, title };

struct PendingTextEdit {
  TextField field = TextField::name;
  std::size_t profile = 0;
  std::string text{};
};

/// What a background job reports: progress and its end as status messages, and what a deck probe saw.
struct DeckSeen {
  std::optional<Version> firmware{};  ///< nothing: no deck answered
  std::string incompatible{};         ///< why the deck cannot be used; empty when it can
};

struct JobMessage {
  std::optional<StatusMessage> status{};
  std::optional<DeckSeen> deck{};
  bool finished = false;
};

enum class JobKind { sync, flash, probe, update_check };

/// The one background job; its thread is joined when the job is dropped.
struct BackgroundJob {
  JobKind kind = JobKind::sync;
  bool holds_deck = false;
  // Before `messages`, so the channel closes before the join: a job that waits on it ends at once.
  std::jthread thread{};
  Receiver<JobMessage> messages;
};

/// What Studio knows of the deck, and when it last looked.
struct DeckStatus {
  DeckSeen seen{};
  std::optional<Clock::time_point> last_read{};   ///< deck-device.txt, while a daemon runs
  std::optional<Clock::time_point> last_probe{};  ///< Studio's own look, while none runs
};

struct TileDrag {
  std::size_t page = 0;
  std::size_t tile = 0;
  TileSpec copy{};
};

struct LibraryDrag {
  std::string name{};
  TileSpec copy{};
};

using Drag = std::variant<std::monostate, TileDrag, LibraryDrag>;

/// A tile as last checked against the compiler's rules, with what that check depended on.
struct CheckedTile {
  TileSpec tile{};
  std::string profile_name{};
  std::size_t page_count = 0;
  std::size_t profile_count = 0;
  std::string problem{};  ///< empty: the compiler takes the tile
};

using TilePlace = std::tuple<std::size_t, std::size_t, std::size_t>;  ///< profile, page, tile

/// A page whose deletion waits for the user's yes.
struct PageDeletion {
  std::size_t profile = 0;
  std::size_t page = 0;
};

/// Which of its two views the inspector shows.
enum class InspectorView { profile, tile };

struct StudioApp {
  std::filesystem::path data_folder{};      ///< device.json and deck-device.txt
  std::filesystem::path profiles_folder{};
  std::vector<Profile> profiles{};  ///< in profile order, which the rail shows and profile links count in
  Settings settings{};
  GridRaw grid{};  ///< the grid shape in use
  Selection selection{};

  std::deque<UndoEntry> undo_stack{};
  std::deque<UndoEntry> redo_stack{};

  /// Each profile's file text as last read or written, by its file name.
  std::map<std::string, std::string> saved_texts{};
  bool unsaved = false;
  std::size_t unsaved_profiles = 0;  ///< `unsaved_profile_count` as of the last change
  std::optional<PendingTextEdit> pending_edit{};

  StatusMessage status{};
  std::optional<std::string> load_error{};  ///< the profiles folder did not read
  std::optional<std::string> library_error{};

  std::optional<BackgroundJob> job{};
  DeckStatus deck{};

  std::vector<Entry> user_library{};  ///< library.json; the built-in entries are shown before them
  PackageRegistry registry{};

  // Interaction state, not part of the document: undo neither records nor restores it.
  std::optional<TileSpec> clipboard{};
  Drag drag{};
  std::string library_filter{};
  InspectorView inspector = InspectorView::tile;
  bool unsaved_dialog = false;
  std::optional<PageDeletion> page_to_delete{};
  std::map<TilePlace, CheckedTile> checked_tiles{};  ///< what the tile checks found, until the tile changes
  bool close_now = false;

  // The device menu's settings, dialogs and update offer.
  DeviceMenuState device_menu{};

  // The inspector's editors: pickers, the chord recorder, the running programs.
  InspectorState inspector_state{};
};

}  // namespace korrimand::studio
