#include "app/command_line.h"
#include "home/daemon_requests.h"
#include "app/verbs.h"
#include "base/text.h"

namespace korrimand {

Status notify_verb(const Invocation& call) {
  const auto source_index = option_value(call.args, "--from");
  // The source is never taken for the text, even when it does not begin with "-".
  std::optional<std::size_t> text_index;
  for (std::size_t index = 1; index < call.args.size(); ++index) {
    if (!call.args[index].starts_with('-') && index != source_index) {
      text_index = index;
      break;
    }
  }
  if (!text_index || trim(call.args[*text_index]).empty()) {
    return fail("nothing to say; try: deck notify \"ping\" --from Slack");
  }
  const std::string_view source = source_index ? std::string_view(call.args[*source_index]) : std::string_view();
  return send_notice(source, call.args[*text_index]);
}

}  // namespace korrimand
