// The temporary files `replace_file` writes, named so that a later write can tell whose they are.

#include "platform/temporary_names.h"

#include <gtest/gtest.h>

namespace korrimand::platform {
namespace {

struct WriterCase {
  const char* name;
  const char* target;
  std::optional<std::uint64_t> writer;
};

TEST(TemporaryNames, TheWriterIsReadBackOnlyFromATemporaryOfThatFile) {
  EXPECT_EQ(temporary_name("code.json", 4242, 7), ".code.json.tmp-4242-7");
  const WriterCase cases[] = {
      {".code.json.tmp-4242-7", "code.json", 4242},
      {".code.json.tmp-4242-7", "code.jso", std::nullopt},     // another file's
      {".code.json.tmp-4242-7", "de.json", std::nullopt},      // the target is the whole name
      {"code.json", "code.json", std::nullopt},                // the file itself
      {".code.json.tmp-4242", "code.json", std::nullopt},      // no counter
      {".code.json.tmp--7", "code.json", std::nullopt},        // no writer
      {".code.json.tmp-42x-7", "code.json", std::nullopt},     // not a number
      {".code.json.tmp-99999999999999999999-1", "code.json", std::nullopt},  // out of range
  };
  for (const auto& row : cases) {
    EXPECT_EQ(temporary_writer(row.name, row.target), row.writer) << row.name << " of " << row.target;
  }
}

}  // namespace
}  // namespace korrimand::platform
