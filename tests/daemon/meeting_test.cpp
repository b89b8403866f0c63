// The loop's side of the calendar: the latest state the thread sent is the one the daemon holds.

#include "daemon/meeting.h"

#include <gtest/gtest.h>

namespace korrimand::daemon {
namespace {

// The receiving end is moved into the state, so calendar_step reads from it; resetting
// calendar_updates at the end drops that end, which is why the last send fails.
TEST(MeetingStep, TheLatestStateSentReplacesTheOneHeld) {
  DaemonState state;
  auto [sender, receiver] = make_channel<calendar::MeetingState>();
  state.calendar_updates.emplace(std::move(receiver));
  const calendar::Meeting first{"Stand-up", "https://meet.google.com/abc", 1000, 1900};
  const calendar::Meeting second{"Review", "", 2000, 3800};

  calendar_step(state);
  EXPECT_EQ(state.meeting, std::nullopt);
  ASSERT_TRUE(sender.send(first));
  ASSERT_TRUE(sender.send(second));
  // Two states were queued before this step and only the second is expected to be held afterwards,
  // so one step drains every waiting message and keeps the last.
  calendar_step(state);
  EXPECT_EQ(state.meeting, second);
  calendar_step(state);
  EXPECT_EQ(state.meeting, second) << "nothing new: the meeting stays";
  ASSERT_TRUE(sender.send(std::nullopt));
  calendar_step(state);
  EXPECT_EQ(state.meeting, std::nullopt) << "none replaces a meeting";

  state.meeting = first;
  // The first meeting starts at 1000, so at time 700 seconds_to_start is 1000 - 700 = 300.
  EXPECT_EQ(meeting_view(state, 700)->seconds_to_start, 300);
  EXPECT_EQ(meeting_view(state, 700)->title, "Stand-up");
  state.calendar_updates.reset();
  EXPECT_FALSE(sender.send(second)) << "the receiver is gone";
}

}  // namespace
}  // namespace korrimand::daemon
