#include "platform/held_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

TEST(HeldFilePosix, TheHoldEndsWithAWriterThatIsKilled) {
  test::ScratchDir scratch;
  const auto file = scratch.path() / "deck.port";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    auto hold = write_held_file(file, "/dev/pts/7 2341 8036\n");
    const char told = hold ? 'y' : 'n';
    (void)::write(ready[1], &told, 1);
    for (;;) ::pause();
  }
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  ASSERT_EQ(told, 'y');
  auto read = read_held_file(file, 64);
  ASSERT_TRUE(read) << read.error().render();
  EXPECT_TRUE(read->held);

  ::kill(writer, SIGKILL);
  ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
  read = read_held_file(file, 64);
  ASSERT_TRUE(read) << read.error().render();
  EXPECT_FALSE(read->held);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(HeldFilePosix, AFifoOrALinkIsNoHeldFileAndNeverWaitedFor) {
  test::ScratchDir scratch;
  const auto fifo = scratch.path() / "fifo.port";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto read = read_held_file(fifo, 64);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().render(), "not a regular file");
  EXPECT_FALSE(remove_unheld_file(fifo));

  const auto link = scratch.path() / "link.port";
  std::filesystem::create_symlink("/dev/zero", link);
  EXPECT_FALSE(read_held_file(link, 64));
}

}  // namespace
}  // namespace korrimand::platform
