#pragma once
// Asking the product web site for a newer release, and downloading the file that suits this copy
// with its published SHA-256 checked. Both block their thread (up to 20 s and 600 s); Studio runs
// them as background jobs. Everything goes through curl, so the program carries no HTTP code.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/version.h"

namespace korrimand::update {

/// One downloadable file of a release.
struct Artefact {
  std::string filename{};
  std::uint64_t bytes = 0;
  std::string sha256{};  ///< 64 hexadecimal digits, in the site's letter case
  bool primary = false;  ///< the file an installed copy should use

  bool operator==(const Artefact&) const = default;
};

/// The site's answer to "/api/version".
struct Release {
  Version version{};
  std::string notes{};
  std::vector<Artefact> files{};
};

/// The product web site this build asks (https, without a final "/").
[[nodiscard]] std::string_view product_site();

/// Runs curl with the arguments, without a console window, and gives its standard output. A curl
/// that fails gives its own error text.
[[nodiscard]] Result<std::string> run_curl(std::span<const std::string> arguments);

/// curl's arguments for the version answer, and for downloading `file` to `destination`.
[[nodiscard]] std::vector<std::string> version_arguments(std::string_view site);
[[nodiscard]] std::vector<std::string> download_arguments(std::string_view site, const Artefact& file,
                                                          const std::filesystem::path& destination);

/// Reads the site's answer: one JSON object and nothing after it but white space.
[[nodiscard]] Result<Release> parse_release(std::string_view answer);

/// Asks `site` for its latest release.
[[nodiscard]] Result<Release> check_for_update(std::string_view site);

/// True when the release is newer than this program.
[[nodiscard]] bool is_newer(const Version& release, const Version& ours);

/// The file this copy can install: a ZIP for a portable copy; for an installed one the first primary
/// file that is not a ZIP, else the first ".exe". Letter case is ignored.
[[nodiscard]] std::optional<Artefact> choose_artefact(std::span<const Artefact> files, bool portable);

/// Where a download goes: the user's Downloads folder for a portable copy when it exists, else the
/// temporary folder.
[[nodiscard]] std::filesystem::path download_folder(bool portable);

/// Downloads `file` from `site` to `destination` and checks its digest. It leaves a verified file
/// or nothing; the one exception is a file that could not be read back, which is left.
[[nodiscard]] Status download_artefact(std::string_view site, const Artefact& file,
                                       const std::filesystem::path& destination);

/// The digest as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string hex_digest(std::span<const std::uint8_t> digest);

}  // namespace korrimand::update
