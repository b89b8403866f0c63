/*
 * Checks the update path on fixed inputs. parse_release turns the site's JSON answer into a
 * version, notes and artefacts, or refuses it with a rendered message. is_newer compares versions,
 * and choose_artefact picks the file for a portable or installed copy. version_arguments and
 * download_arguments build curl argument lists, and platform::file_sha256 with hex_digest hashes
 * files on disk. The tests share one digest constant and the artefact_json builder, so every
 * artefact in a test answer carries a well-formed 64-character digest.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "platform/file_digest.h"
#include "support/scratch_dir.h"

namespace korrimand::update {
namespace {

// Serves as the sha256 of every test artefact. The FileDigest test expects it as the digest of a
// file holding the three bytes "abc", so parsed artefacts and a real hash are checked against one
// constant.
constexpr std::string_view abc_digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Builds one entry of the files list. `extra` is spliced in right after the digest, so it must
// begin with a comma, as in R"(, "bytes": 1)". The doubled braces are fmt's escape for literal
// braces.
std::string artefact_json(std::string_view name, std::string_view extra = "") {
  return fmt::format(R"({{"filename": "{}", "sha256": "{}"{}}})", name, abc_digest, extra);
}

TEST(ReleaseAnswer, ReadsEveryFieldAndIgnoresUnknownKeys) {
  // The answer has whitespace before and after the object, an unknown top-level "mirror" key and
  // an unknown "signed" key inside a file; all must be tolerated while "bytes" and "primary" are
  // read.
  const auto answer = fmt::format(R"(  {{"version": "0.3.0", "notes": "faster sync\n\nnew faces", "mirror": 2,
    "files": [{}, {}]}}
  )",
                                  artefact_json("korrimand-0.3.0.zip", R"(, "bytes": 4200000)"),
                                  artefact_json("Setup.exe", R"(, "primary": true, "signed": false)"));
  const auto release = parse_release(answer);
  ASSERT_TRUE(release) << release.error().render();
  EXPECT_EQ(release->version, (Version{0, 3, 0}));
  EXPECT_EQ(release->notes, "faster sync\n\nnew faces");
  ASSERT_EQ(release->files.size(), 2U);
  // The fields are filename, size, digest and primary flag; the second file shows that a missing
  // "bytes" reads as 0 and a missing "primary" as false.
  EXPECT_EQ(release->files[0], (Artefact{"korrimand-0.3.0.zip", 4200000, std::string(abc_digest), false}));
  EXPECT_EQ(release->files[1], (Artefact{"Setup.exe", 0, std::string(abc_digest), true}));
}

TEST(ReleaseAnswer, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string answer;
    const char* message;
  };
  // Only a version that is not three dot-separated parts of at most 255 gets a message naming the
  // text. Every other refusal, from malformed JSON to unsafe file names, renders this one
  // sentence.
  const std::string unreadable = "the site answered something unreadable";
  // The c_str pointers stay valid because `unreadable` outlives this table.
  const Case cases[] = {
      {"two_part_version", R"({"version": "1.0"})", "the site named a version this program cannot read: 1.0"},
      {"part_above_255", R"({"version": "1.256.0"})", "the site named a version this program cannot read: 1.256.0"},
      {"html_page", "<html>maintenance</html>", unreadable.c_str()},
      {"text_after_the_object", R"({"version": "1.0.0"} {})", unreadable.c_str()},
      {"empty", "", unreadable.c_str()},
      {"not_an_object", R"(["1.0.0"])", unreadable.c_str()},
      {"version_a_number", R"({"version": 1})", unreadable.c_str()},
      {"no_version", R"({"notes": "x"})", unreadable.c_str()},
      {"files_not_a_list", R"({"version": "1.0.0", "files": {}})", unreadable.c_str()},
      {"file_without_digest", R"({"version": "1.0.0", "files": [{"filename": "a.zip"}]})", unreadable.c_str()},
      {"short_digest", R"({"version": "1.0.0", "files": [{"filename": "a.zip", "sha256": "abcd"}]})", unreadable.c_str()},
      {"negative_size", "{\"version\": \"1.0.0\", \"files\": [" + artefact_json("a.zip", R"(, "bytes": -1)") + "]}",
       unreadable.c_str()},
      {"name_leaving_the_folder", "{\"version\": \"1.0.0\", \"files\": [" + artefact_json("../a.zip") + "]}",
       unreadable.c_str()},
      {"name_like_an_option", "{\"version\": \"1.0.0\", \"files\": [" + artefact_json("-o.zip") + "]}",
       unreadable.c_str()},
  };
  for (const auto& c : cases) {
    const auto release = parse_release(c.answer);
    // ASSERT stops at the first accepted answer, because error() may only be read on a failure.
    ASSERT_FALSE(release) << c.name;
    EXPECT_EQ(release.error().render(), c.message) << c.name;
  }
}

// Parts compare major first, so 0.3.0 is newer than 0.2.1 despite its lower last part, and an
// equal version is not newer.
TEST(ReleaseAnswer, OnlyAGreaterVersionIsNewer) {
  const Version ours{0, 2, 1};
  EXPECT_TRUE(is_newer({0, 2, 2}, ours));
  EXPECT_TRUE(is_newer({0, 3, 0}, ours));
  EXPECT_TRUE(is_newer({1, 0, 0}, ours));
  EXPECT_FALSE(is_newer({0, 2, 1}, ours));
  EXPECT_FALSE(is_newer({0, 1, 9}, ours));
}

TEST(ChooseArtefact, PicksTheFileThatSuitsThisCopy) {
  // Only the name and the primary flag vary between cases; size is 0 and the digest is the shared
  // one.
  const auto file = [](const char* name, bool primary = false) { return Artefact{name, 0, std::string(abc_digest), primary}; };
  struct Case {
    const char* name;
    std::vector<Artefact> files;
    bool portable;
    std::optional<std::string> chosen;
  };
  // A portable copy takes the first name ending in .zip in any letter case and ignores the primary
  // flag. An installed copy takes the primary file unless it is a zip, otherwise an .exe in any
  // case, and gets nothing when neither exists.
  const Case cases[] = {
      {"portable_takes_the_first_zip", {file("Setup.exe", true), file("a.ZIP"), file("b.zip")}, true, "a.ZIP"},
      {"portable_with_only_installers", {file("Setup.exe", true), file("Other.EXE")}, true, std::nullopt},
      {"installed_takes_the_primary", {file("a.zip"), file("x.msi", true), file("Setup.exe")}, false, "x.msi"},
      {"installed_skips_a_primary_zip", {file("KORRIMAND.ZIP", true), file("SETUP.EXE")}, false, "SETUP.EXE"},
      {"installed_without_primary_or_exe", {file("a.zip"), file("notes.txt")}, false, std::nullopt},
      {"nothing_offered", {}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto chosen = choose_artefact(c.files, c.portable);
    // Only file names are compared; a missing choice maps to nullopt so both outcomes go through
    // one EXPECT_EQ.
    EXPECT_EQ(chosen ? std::optional(chosen->filename) : std::nullopt, c.chosen) << c.name;
  }
}

TEST(CurlArguments, AreTheSitesRequests) {
  // The version query has a 20-second limit and no --fail, so curl still prints the body of an
  // HTTP error. The download adds --fail, a 600-second limit and an output file, and
  // percent-encodes the name: a space becomes %20, and [ and ] become %5B and %5D.
  EXPECT_EQ(version_arguments("https://site.example"),
            (std::vector<std::string>{"-sS", "-L", "--max-time", "20", "https://site.example/api/version"}));
  const Artefact file{"korrimand 0.3[1].zip", 10, std::string(abc_digest), false};
  EXPECT_EQ(download_arguments("https://site.example", file, "out.zip"),
            (std::vector<std::string>{"-sS", "-L", "--fail", "--max-time", "600", "-o", "out.zip",
                                      "https://site.example/dl/korrimand%200.3%5B1%5D.zip"}));
}

TEST(CurlArguments, TheBuiltInSiteIsHttps) {
  EXPECT_TRUE(product_site().starts_with("https://"));
  // Request paths are appended with a leading slash, as the test above shows, so a trailing slash
  // here would double it.
  EXPECT_FALSE(product_site().ends_with("/"));
}

TEST(FileDigest, MatchesKnownDigests) {
  test::ScratchDir scratch;
  struct Case {
    const char* name;
    std::string bytes;
    const char* digest;
  };
  // The million "a"s cross many 8192-byte blocks and end inside one.
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", abc_digest.data()},
      {"million_a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Each case is written to its own file in the scratch folder and then hashed from disk, not from
  // memory.
  for (const auto& c : cases) {
    scratch.write(c.name, c.bytes);
    const auto digest = platform::file_sha256(scratch.path() / c.name);
    ASSERT_TRUE(digest) << c.name << ": " << digest.error().reason.render();
    EXPECT_EQ(hex_digest(*digest), c.digest) << c.name;
  }
  const auto missing = platform::file_sha256(scratch.path() / "missing");
  ASSERT_FALSE(missing);
  // A failure reports the step it stopped at; for a file that does not exist, that step is open.
  EXPECT_EQ(missing.error().step, platform::DigestStep::open);
}

}  // namespace
}  // namespace korrimand::update
