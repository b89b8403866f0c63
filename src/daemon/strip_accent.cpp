/*
 * Chooses the strip's accent and keeps the deck's palette in line with it. applicable_accent
 * combines the backdrop's own colour, when it gives one, with the colour of the program in front.
 * strip_accent_step applies a changed accent by dropping the dial face and the icon pictures,
 * sending a new palette, and forgetting what an accent change redraws.
 */
#include "daemon/strip_accent.h"

#include "daemon/redraw.h"
#include "home/log.h"
#include "link/sync.h"
#include "home/data_dir.h"
#include "render/live_colours.h"
#include "render/screen.h"

namespace korrimand::daemon {
namespace {

Status send_palette(DaemonState& state, Rgb accent) {
  auto sent = link::send_palette(*state.link, accent, state.compiled.lift);
  // last_palette changes only when the send succeeds, so a failed palette is sent again at the
  // next change.
  if (sent) state.last_palette = palette_values(accent, state.compiled.lift);
  return sent;
}

}  // namespace

void show_backdrop(DaemonState& state, std::size_t profile) {
  // Reset first, so that a failed or empty build leaves no backdrop from the profile shown before.
  state.backdrop.reset();
  const auto& screen = state.compiled.profiles[profile].screen;
  auto built = build_backdrop(screen, profiles_dir(), state.compiled.settings.grid.cols,
                              state.compiled.settings.grid.rows);
  if (!built) log_line(fmt::format("background: {}", built.error()));
  // A successful build may still hold nothing, when the profile names no screen.
  if (built && *built) state.backdrop = std::move(**built);
}

Rgb applicable_accent(const DaemonState& state) {
  const auto own = state.backdrop && state.backdrop->colour_given ? std::optional(state.backdrop->colour) : std::nullopt;
  return accent_colour(own, state.application_colour);
}

void set_strip_accent(DaemonState& state, Rgb accent) {
  state.accent = accent;
  state.dial_face.reset();
  state.app_icons.pictures.clear();  // they hold the backdrop under their place
  // The palette goes out only when its values differ from what the deck last took.
  if (connected(state) && state.last_palette != palette_values(accent, state.compiled.lift)) {
    (void)send_palette(state, accent);  // a palette the deck missed goes with the next change or card
  }
}

void strip_accent_step(DaemonState& state) {
  const auto accent = applicable_accent(state);
  if (state.accent == accent) return;
  set_strip_accent(state, accent);
  forget_after(state, DeckDrew::accent_change);
}

// Before any profile has set an accent, slate is sent.
Status send_accent_palette(DaemonState& state) { return send_palette(state, state.accent.value_or(live_colour::slate)); }

void send_built_in_palette(DaemonState& state) { (void)send_palette(state, live_colour::slate); }

}  // namespace korrimand::daemon
