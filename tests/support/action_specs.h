/*
 * Builds ActionSpec values for test tables in one call: each helper starts from a spec of one
 * ActionType, through action_of or designated initializers, and sets only the fields that kind
 * reads, leaving every other field at ActionSpec's defaults.
 */
#pragma once
// Actions as a profile would hold them, built in one line.

#include <cstdint>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace korrimand::test {

// A kind that needs no arguments is just action_of(kind), with every other field left at its
// default.
inline ActionSpec action_of(ActionType type) { return ActionSpec{.type = type}; }

inline ActionSpec key_action(std::string chord) {
  return ActionSpec{.type = ActionType::key, .chord = std::move(chord)};
}

inline ActionSpec launch_action(std::string path, std::string args = {}) {
  ActionSpec action = action_of(ActionType::launch);
  action.path = std::move(path);
  action.args = std::move(args);
  return action;
}

inline ActionSpec shell_action(std::string command) {
  ActionSpec action = action_of(ActionType::shell);
  action.command = std::move(command);
  return action;
}

inline ActionSpec http_action(std::string url, std::string method, std::string body) {
  ActionSpec action = action_of(ActionType::http);
  action.url = std::move(url);
  action.method = std::move(method);
  action.body = std::move(body);
  return action;
}

inline ActionSpec url_action(std::string url) {
  ActionSpec action = action_of(ActionType::url);
  action.url = std::move(url);
  return action;
}

// on and off default to empty specs, so toggle_action("x") gives a toggle with a state but no
// action for either side.
inline ActionSpec toggle_action(std::string state, ActionSpec on = {}, ActionSpec off = {}) {
  ActionSpec action = action_of(ActionType::toggle);
  action.state = std::move(state);
  action.on = std::move(on);
  action.off = std::move(off);
  return action;
}

inline ActionSpec sequence_action(std::vector<ActionSpec> steps) {
  ActionSpec action = action_of(ActionType::sequence);
  action.steps = std::move(steps);
  return action;
}

// ms is 16 bits here, so a delay can be at most 65535.
inline ActionSpec delay_action(std::uint16_t ms) {
  ActionSpec action = action_of(ActionType::delay);
  action.ms = ms;
  return action;
}

inline ActionSpec goto_page_action(std::uint8_t page) {
  ActionSpec action = action_of(ActionType::goto_page);
  action.page = page;
  return action;
}

inline ActionSpec goto_profile_action(std::uint8_t profile) {
  ActionSpec action = action_of(ActionType::goto_profile);
  action.profile = profile;
  return action;
}

inline ActionSpec repeat_action(std::uint16_t every) {
  ActionSpec action = action_of(ActionType::repeat);
  action.every = every;
  return action;
}

// The parameters run opposite to the fields: timer_action("start_stop") sets action to
// "start_stop", name to "t" and secs to 0.
inline ActionSpec timer_action(std::string action_name, std::string name = "t", std::uint32_t secs = 0) {
  ActionSpec action = action_of(ActionType::timer);
  action.action = std::move(action_name);
  action.name = std::move(name);
  action.secs = secs;
  return action;
}

}  // namespace korrimand::test
