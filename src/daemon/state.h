#pragma once
// The daemon loop's state: one plain record that every step takes by reference. Nothing here is
// saved; deck-device.txt is the only trace other processes see.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "actions/action_state.h"
#include "base/channel.h"
#include "base/version.h"
#include "calendar/calendar_thread.h"
#include "conditions/alternates.h"
#include "daemon/events.h"
#include "link/discovery.h"
#include "link/link.h"
#include "link/region_upload.h"
#include "packages/registry.h"
#include "platform/now_playing.h"
#include "platform/readings.h"
#include "platform/system.h"
#include "platform/tray.h"
#include "readings/metrics.h"
#include "readings/state_store.h"
#include "render/app_icon.h"
#include "render/dial.h"
#include "render/live_colours.h"
#include "render/live_face.h"
#include "render/raw.h"
#include "render/screen.h"
#include "snapshot/compiled_profiles.h"
#include "usage/oracle.h"

namespace korrimand::daemon {

using Clock = std::chrono::steady_clock;

/// Finding the deck, its notes going where it is told; the loop's own is `link::discover`, tests hand
/// in their own.
using DeckFinder = std::function<std::expected<link::Link, link::DiscoveryFailure>(const link::DiscoveryNotes&)>;

/// When each package rule last ran, by "package.id.rule".
using RuleFirings = std::map<std::string, Clock::time_point, std::less<>>;

/// A tile's new face that waits for the drawing budget, with the tile it shows: the slot's tap
/// changes when the face has reached the deck, so a press always runs what the tile shows.
struct PendingFace {
  RawBytes raw;
  TileSpec tile;
};

struct DaemonState {
  // What the deck is sent and what presses are answered from.
  CompiledProfiles compiled;

  // The link and its upkeep.
  std::optional<link::Link> link;
  DeckFinder find_deck = [](const link::DiscoveryNotes& notes) { return link::discover(notes); };
  Clock::time_point last_attempt = Clock::now() - std::chrono::seconds(10);
  std::optional<std::string> last_failure_text;
  std::set<std::string, std::less<>> discovery_notes_logged;  ///< since the last link: each logged once
  std::optional<Version> refused_firmware;  ///< the last attempt met this deck and could not use it
  std::optional<Version> known_firmware;    ///< the last deck met, for the tray's firmware item
  bool last_connected = false;
  bool update_noticed = false;

  // What the deck shows.
  std::optional<std::size_t> current_profile;
  int current_page = 0;
  std::optional<Clock::time_point> page_wait;
  bool just_synced = false;

  // The tick.
  Clock::time_point last_tick = Clock::now() - std::chrono::seconds(2);
  std::unique_ptr<platform::ReadingSources> reading_sources;  ///< none: the strip shows "--"
  Sampler readings;
  int missed_ticks = 0;
  platform::LocalTime tick_time;   ///< the clock as the tick read it
  std::string foreground_title;    ///< the title the strip shows
  std::string foreground_process;  ///< empty when unknown
  std::unique_ptr<platform::MediaSessions> media_sessions;  ///< none: the "media" faces stay idle
  std::optional<NowPlaying> now_playing;  ///< folded for the deck; nothing is playing or paused
  std::vector<std::uint8_t> last_status_frame;  ///< sent again unchanged while a card is up
  int drawing_budget = 0;  ///< pixel-run frames the rest of this tick may still send

  // The look of the profile shown.
  std::optional<Backdrop> backdrop;  ///< none when the profile names no screen
  std::optional<Rgb> accent;         ///< the strip accent in use; none until a profile is shown
  std::optional<std::array<std::uint16_t, palette_size>> last_palette;  ///< as the deck took it

  // The toggles and timers that presses change, read from the data folder at start-up.
  actions::ActionState actions;

  // The named values that conditions and widgets read, rebuilt every tick.
  StateStore store;
  Histories histories;

  // The alternates of the page shown.
  std::optional<Resolution> resolution;  ///< the last tick's; none: resolved afresh at the next tick
  std::vector<TileSpec> resolved_tiles;  ///< the tiles as the deck shows them: presses are answered from them
  std::vector<std::optional<PendingFace>> pending_faces;  ///< per slot: a face waiting for the budget

  // The oracle's answer for the profile shown: asked after every press and at every profile change.
  std::optional<usage::Suggestion> suggestion;

  // Notices on the strip.
  std::deque<handoff::Notice> notices;  ///< waiting, folded and fitted
  std::optional<Clock::time_point> notice_until;  ///< a card is up until then
  link::PlaceCache notice_card_cache;

  // The live tiles of the page shown.
  std::vector<link::PlaceCache> tile_caches;            ///< per slot
  std::vector<std::optional<std::uint16_t>> tile_lights;  ///< per slot: the light last sent
  bool blink_phase = false;

  // The program in front at the strip's left end.
  AppIconCaches app_icons;
  std::optional<Rgb> application_colour;  ///< the colour its icon lends the accent, if any
  std::optional<std::string> icon_drawn;  ///< the identity of the program whose icon the place shows
  link::PlaceCache app_icon_cache;

  // The clock dial.
  std::optional<DialFace> dial_face;
  link::PlaceCache dial_cache;
  std::optional<Clock::time_point> dial_held_until;  ///< the sync's mark stays until then

  // The calendar: its thread (joined as the daemon quits), the next meeting as the thread last told
  // it (faces, the dial's ring, "join_meeting" and conditions read it), and the receiving end of the
  // thread's channel, declared after the thread so that it closes first.
  std::jthread calendar_watcher;
  calendar::MeetingState meeting;
  std::optional<Receiver<calendar::MeetingState>> calendar_updates;

  // Packages: what the enabled ones provide (rebuilt at each sync), when each rule last ran, and
  // what their events were last raised for.
  PackageRegistry packages;
  RuleFirings rule_firings;
  std::string last_process_seen;  ///< empty for no window in front
  std::optional<std::size_t> announced_profile;

  // Requests and the user's side.
  EventQueue events;
  std::function<void()> take_requests;  ///< takes waiting hand-off requests into `events` (the loop sets it)
  Requests requests;
  bool pinned = false;
  bool quit = false;
  platform::Tray* tray = nullptr;  ///< none without a notification area
  bool tray_added = false;
  bool tray_refusal_logged = false;
};

/// True while a deck is connected.
[[nodiscard]] inline bool connected(const DaemonState& state) { return state.link.has_value(); }

/// The profile the deck shows; nothing before one is chosen (or when the index is stale).
[[nodiscard]] inline const Profile* shown_profile(const DaemonState& state) {
  if (!state.current_profile || *state.current_profile >= state.compiled.profiles.size()) return nullptr;
  return &state.compiled.profiles[*state.current_profile];
}

/// The tiles of the page the deck shows, as the profile gives them (alternates join here once they
/// apply); nothing without a profile shown or for a page it does not have.
[[nodiscard]] inline const Page* shown_page(const DaemonState& state) {
  const auto* profile = shown_profile(state);
  if (profile == nullptr) return nullptr;
  const auto& pages = profile->pages;
  if (state.current_page < 0 || static_cast<std::size_t>(state.current_page) >= pages.size()) return nullptr;
  return &pages[static_cast<std::size_t>(state.current_page)];
}

}  // namespace korrimand::daemon
