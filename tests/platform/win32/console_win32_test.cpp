// The console on Windows: when standard output counts as a console, and what reaches it.

#include "platform/console.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace korrimand::platform {
namespace {

// Puts standard output back as it was, whatever the test did to it.
class SavedStdout {
 public:
  SavedStdout() : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {}
  ~SavedStdout() { SetStdHandle(STD_OUTPUT_HANDLE, saved_); }
  SavedStdout(const SavedStdout&) = delete;
  SavedStdout& operator=(const SavedStdout&) = delete;

 private:
  HANDLE saved_;
};

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  Pipe() { CreatePipe(&read, &write, nullptr, 1 << 16); }
  ~Pipe() {
    if (read) CloseHandle(read);
    if (write) CloseHandle(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

TEST(Console, AValidStandardOutputIsAConsoleAsItIs) {
  const SavedStdout saved;
  Pipe pipe;
  ASSERT_NE(pipe.write, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, pipe.write);
  EXPECT_TRUE(attach_console());
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), pipe.write);  // left alone, not replaced by CONOUT$
}

// Started from Explorer a program has no standard output; without a parent console to borrow (here
// the parent is Wine's, not a Windows console) the flag stays clear and errors go to a message box.
TEST(Console, NoStandardOutputAndNoParentConsoleIsNoConsole) {
  const SavedStdout saved;
  for (const HANDLE invalid : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    SetStdHandle(STD_OUTPUT_HANDLE, invalid);
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      FreeConsole();
      GTEST_SKIP() << "this process was started from a console it can borrow";
    }
    EXPECT_FALSE(attach_console()) << invalid;
  }
}

// A pipe or a file gets the log's UTF-8 bytes exactly, line endings untouched.
TEST(Console, WritesUtf8BytesToAPipe) {
  const SavedStdout saved;
  Pipe pipe;
  ASSERT_NE(pipe.write, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, pipe.write);
  const std::string text = "12:00:00 profil \xC3\xA9t\xC3\xA9 \xE2\x9C\x93\n";
  write_console(text);
  std::string got(text.size() + 16, '\0');
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(pipe.read, got.data(), static_cast<DWORD>(got.size()), &read, nullptr));
  got.resize(read);
  EXPECT_EQ(got, text);
}

TEST(Console, WritingWithoutStandardOutputDoesNothing) {
  const SavedStdout saved;
  SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
  write_console("nowhere\n");  // must neither crash nor block
  SUCCEED();
}

}  // namespace
}  // namespace korrimand::platform
