// The verbs that write profiles into the profiles folder: `init` and `deck` (also `profile`).

#include "app/command_line.h"
#include "home/daemon_requests.h"
#include "app/verbs.h"
#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "packages/dependencies.h"
#include "deck/portable_deck.h"
#include "profile/starters.h"

namespace korrimand {
namespace {

// The sub-command's own positional arguments, after the verb and the sub-command.
std::vector<std::string> operands(const Invocation& call) { return positionals(call.args, 2); }

Status deck_export(const Invocation& call) {
  const auto words = operands(call);
  if (words.empty()) return fail("which deck? try: korrimand deck export default");
  std::optional<std::filesystem::path> output;
  if (words.size() > 1) output = path_from_utf8(words[1]);
  return export_deck(profiles_dir(), installed_packages(), words[0], output, call.force);
}

Status deck_import(const Invocation& call) {
  const auto words = operands(call);
  if (words.empty()) return fail("which file? try: korrimand deck import work.deck");
  // Only "--force" replaces a profile here; "--all" means nothing to an import.
  const bool force = has_flag(call.args, "--force");
  if (auto imported = import_deck(profiles_dir(), installed_packages(), path_from_utf8(words[0]), force); !imported) return imported;
  if (request_sync(false)) log_line("asked the running deck daemon to pick it up");
  return {};
}

}  // namespace

Status init_verb(const Invocation& call) { return init_starter_profiles(profiles_dir(), call.force); }

Status deck_verb(const Invocation& call) {
  const std::string_view command = call.args.size() < 2 ? std::string_view("list") : std::string_view(call.args[1]);
  if (command == "list" || command == "ls") return list_decks(profiles_dir());
  if (command == "export" || command == "save") return deck_export(call);
  if (command == "import" || command == "load") return deck_import(call);
  return fail("unknown deck command {}; try: list | export <name> [file] | import <file> [--force]", command);
}

}  // namespace korrimand
