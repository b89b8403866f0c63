// The update check and download against a local https server, through the real curl.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include <fmt/format.h>

#include "support/https_server.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "update/update_check.h"

namespace korrimand::update {
namespace {

// SHA-256 of "release bytes".
constexpr std::string_view release_digest = "ff7a5e6429d2c8511521e4abf41cd54a3e525ef4a1f24f8d1c67ede9d17874dd";

// Each test gets a scratch folder, an https server whose certificate is written there, and curl
// pointed at that certificate. Members are built in declaration order, so the server exists before
// its certificate and address are read.
class UpdateSite : public testing::Test {
 protected:
  test::ScratchDir scratch;
  test::HttpsServer server{scratch.path() / "certificate.pem"};
  test::ScopedVariable bundle{"CURL_CA_BUNDLE", server.certificate().string()};
  // Keeps curl from sending these local requests through any proxy set in the environment.
  test::ScopedVariable no_proxy{"NO_PROXY", "*"};
  std::string site = server.address("");
  std::filesystem::path destination = scratch.path() / "korrimand-0.3.0.zip";

  // 13 is the length of "release bytes", the content whose digest is release_digest.
  Artefact release_file(std::string digest) const { return Artefact{"korrimand-0.3.0.zip", 13, std::move(digest), false}; }
};

TEST_F(UpdateSite, ReadsTheVersionAnswer) {
  server.respond_at("/api/version", 200, R"({"version": "0.3.0", "notes": "new faces", "files": []})");
  // site is the server's root address; the check asks for /api/version under it, as last_path
  // confirms.
  const auto release = check_for_update(site);
  ASSERT_TRUE(release) << release.error().render();
  EXPECT_EQ(release->version, (Version{0, 3, 0}));
  EXPECT_TRUE(is_newer(release->version, Version{0, 2, 1}));
  EXPECT_EQ(server.last_path(), "/api/version");

  // An answer with only a version is still read, and the same version is not newer.
  server.respond_at("/api/version", 200, R"({"version": "0.2.1"})");
  const auto same = check_for_update(site);
  ASSERT_TRUE(same) << same.error().render();
  EXPECT_FALSE(is_newer(same->version, Version{0, 2, 1}));
}

TEST_F(UpdateSite, ReportsAnAnswerItCannotRead) {
  // An HTML page instead of the expected JSON.
  server.respond(200, "<html>we are down for maintenance</html>");
  const auto release = check_for_update(site);
  ASSERT_FALSE(release);
  EXPECT_EQ(release.error().render(), "the site answered something unreadable");
}

TEST_F(UpdateSite, PassesCurlsOwnWordsOn) {
  // The server closes connections instead of answering, so the failure comes from curl itself.
  server.drop_connections(true);
  const auto release = check_for_update(site);
  ASSERT_FALSE(release);
  // curl's text varies with its version; it always names itself and the error number.
  EXPECT_TRUE(release.error().render().starts_with("curl: (")) << release.error().render();
}

TEST_F(UpdateSite, SaysSoWhenCurlCannotRun) {
  // PATH then lists only the scratch folder, which holds no curl program.
  const test::ScopedVariable no_programs{"PATH", scratch.path().string()};
  const auto release = check_for_update(site);
  ASSERT_FALSE(release);
  EXPECT_TRUE(release.error().render().starts_with("could not run curl: ")) << release.error().render();
}

TEST_F(UpdateSite, KeepsADownloadThatMatchesTheDigestInAnyCase) {
  server.respond_at("/dl/korrimand-0.3.0.zip", 200, "release bytes");
  std::string upper(release_digest);
  // The digest is upper-cased to show that the comparison ignores letter case.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto downloaded = download_artefact(site, release_file(upper), destination);
  ASSERT_TRUE(downloaded) << downloaded.error().render();
  EXPECT_EQ(scratch.read(destination.filename()), "release bytes");
  EXPECT_EQ(server.last_path(), "/dl/korrimand-0.3.0.zip");
}

TEST_F(UpdateSite, DeletesADownloadThatDoesNotMatch) {
  // The content differs from what release_digest was computed over, so the check fails after the
  // download.
  server.respond_at("/dl/korrimand-0.3.0.zip", 200, "tampered bytes");
  const auto downloaded = download_artefact(site, release_file(std::string(release_digest)), destination);
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error().render(), "the download does not match the checksum the site published - it was not kept");
  EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(UpdateSite, LeavesNothingWhenTheFetchFails) {
  struct Case {
    const char* name;
    int status;
    bool drop;
  };
  // Two HTTP error statuses and a dropped connection, each of which must fail as curl reports it.
  const Case cases[] = {{"not_found", 404, false}, {"server_error", 500, false}, {"dropped", 200, true}};
  for (const auto& c : cases) {
    server.respond(c.status, "an error page that must not be kept");
    server.drop_connections(c.drop);
    // A file left from before is no verified download either.
    scratch.write(destination.filename(), "older bytes");
    const auto downloaded = download_artefact(site, release_file(std::string(release_digest)), destination);
    ASSERT_FALSE(downloaded) << c.name;
    EXPECT_TRUE(downloaded.error().render().starts_with("curl: (")) << c.name << ": " << downloaded.error().render();
    EXPECT_FALSE(std::filesystem::exists(destination)) << c.name;
  }
}

}  // namespace
}  // namespace korrimand::update
