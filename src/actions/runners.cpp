/*
 * Dispatches an ActionSpec by its type to the typing, process and link helpers. run_action covers
 * the types that need no state. run_pc_action adds key, toggle and sequence, and recurses through
 * run_pc_action, so a toggle branch or a sequence step can itself be a toggle or a sequence. Every
 * program start passes the NUL check first.
 */
#include "actions/runners.h"

#include <chrono>
#include <thread>

#include "actions/commands.h"
#include "actions/typing.h"
#include "platform/process.h"

namespace korrimand::actions {
namespace {

// The NUL check runs before any process is started.
Status start_program(std::span<const std::string> argv) {
  if (auto checked = check_no_nul(argv); !checked) return checked;
  return platform::start_detached(argv);
}

// The shell command is refused whole if it holds a NUL, since it would be cut short there.
Status run_shell(std::string_view command) {
  if (command.find('\0') != std::string_view::npos) return fail("cannot run a shell command that holds a NUL character");
  return platform::start_shell_command(command);
}

Status run_http(const ActionSpec& action) {
  // A refusal from http_arguments becomes this action's error before anything is started.
  const WebTool tool{platform::web_request_program(), platform::null_device()};
  const auto argv = http_arguments(action, tool);
  if (!argv) return fail(argv.error());
  return start_program(*argv);
}

// The toggle is flipped, and its file rewritten, before the branch runs, so a failing branch still
// leaves it flipped. Both on and off are dereferenced without a check, so a toggle action must
// carry both.
Status run_toggle(const ActionSpec& action, ActionState& state) {
  const bool on = flip_toggle(state.toggles, action.state);
  return run_pc_action(on ? *action.on : *action.off, state);
}

// A delay step blocks the calling thread for step.ms milliseconds. The first failing step stops
// the rest.
Status run_sequence(const ActionSpec& action, ActionState& state) {
  for (const auto& step : action.steps) {
    if (step.type == ActionType::delay) {
      std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
      continue;
    }
    if (auto done = run_pc_action(step, state); !done) return done;
  }
  return {};
}

}  // namespace

Status run_action(const ActionSpec& action) {
  switch (action.type) {
    case ActionType::media: return press_media_key(action.name);
    case ActionType::launch: return start_program(launch_arguments(action.path, action.args));
    case ActionType::shell: return run_shell(action.command);
    case ActionType::http: return run_http(action);
    case ActionType::url: return open_link(action.url);
    case ActionType::text: return type_text(action.text);
    default: return {};  // the deck's own, or the daemon's
  }
}

Status run_pc_action(const ActionSpec& action, ActionState& state) {
  switch (action.type) {
    case ActionType::key: return type_chord(action.chord);
    case ActionType::toggle: return run_toggle(action, state);
    case ActionType::sequence: return run_sequence(action, state);
    default: return run_action(action);
  }
}

// Unlike launch, the arguments are not split at white space.
Status run_program(std::string_view path, std::span<const std::string> args) {
  std::vector<std::string> argv{std::string(path)};
  argv.insert(argv.end(), args.begin(), args.end());
  return start_program(argv);
}

// A refused link never reaches the desktop handler, and the handler's error is wrapped with the
// link.
Status open_link(std::string_view link) {
  if (auto checked = check_link(link); !checked) return checked;
  if (auto opened = platform::open_with_desktop(link); !opened) {
    return fail(wrap(opened.error(), fmt::format("could not open {}", link)));
  }
  return {};
}

}  // namespace korrimand::actions
