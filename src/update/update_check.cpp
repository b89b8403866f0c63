/*
 * Builds curl command lines for the release site, runs curl as a child process under a time and
 * output limit, and turns what comes back into a Release or a checked download. check_for_update
 * chains version_arguments, run_curl and parse_release. After that, choose_artefact picks a file,
 * download_folder picks a folder, and download_artefact writes the file there and compares its
 * SHA-256 with the published digest.
 */
#include "update/update_check.h"

#include <chrono>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/letter_case.h"
#include "base/text.h"
#include "base/utf8.h"
#include "platform/file_digest.h"
#include "platform/process.h"
#include "platform/system.h"

namespace korrimand::update {
namespace {

// curl gives up by itself after its --max-time (600 s at most); this only catches a curl that hangs.
constexpr std::chrono::seconds curl_limit{660};
// The most standard output kept from curl; a longer answer is cut and refused as unreadable
// instead of parsed.
constexpr std::size_t most_answer_bytes = 1024 * 1024;

constexpr std::string_view unreadable_answer = "the site answered something unreadable";

// Only the unreserved characters go into the address as they are, so curl's globbing ("[1-3]",
// "{a,b}") and the address's own punctuation never read anything into a name.
std::string percent_encoded(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    // Every other byte becomes %XX with upper-case hex digits: a space becomes %20, and the byte
    // 0xC3 becomes %C3.
    out += unreserved ? std::string(1, c) : fmt::format("%{:02X}", byte);
  }
  return out;
}

// The name becomes a file in the user's Downloads folder: nothing that could leave it.
bool safe_file_name(std::string_view name) {
  // Empty and dot names are refused, as is a leading '-', along with control bytes and the
  // characters Windows paths reserve or use as separators.
  if (name.empty() || name == "." || name == ".." || name.starts_with('-')) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
        c == '"' || c == '<' || c == '>' || c == '|') {
      return false;
    }
  }
  return true;
}

bool hex_digits(std::string_view text) {
  // Exactly 64 hex digits, the length of a written-out SHA-256 digest, in either letter case.
  return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// filename and sha256 are required, while bytes and primary may be absent but must have the right
// type when present; any bad field rejects the whole artefact.
std::optional<Artefact> read_artefact(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto filename = value.find("filename");
  const auto sha256 = value.find("sha256");
  if (filename == value.end() || !filename->is_string() || sha256 == value.end() || !sha256->is_string()) {
    return std::nullopt;
  }
  Artefact file{filename->get<std::string>(), 0, sha256->get<std::string>(), false};
  if (!safe_file_name(file.filename) || !hex_digits(file.sha256)) return std::nullopt;
  if (const auto bytes = value.find("bytes"); bytes != value.end()) {
    if (!bytes->is_number_unsigned()) return std::nullopt;
    file.bytes = bytes->get<std::uint64_t>();
  }
  if (const auto primary = value.find("primary"); primary != value.end()) {
    if (!primary->is_boolean()) return std::nullopt;
    file.primary = primary->get<bool>();
  }
  return file;
}

bool ends_with_ignoring_case(std::string_view name, std::string_view ending) {
  // ending must be given in lower case, since only name is lowered.
  return ascii_lower(name).ends_with(ending);
}

}  // namespace

Result<std::string> run_curl(std::span<const std::string> arguments) {
  const auto program = platform::web_request_program();
  std::vector<std::string> argv{std::string(program)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto run = platform::run_program(argv, curl_limit, most_answer_bytes);
  if (!run) {
    const auto where = program.ends_with(".exe") ? ", which ships with Windows 10 1803 and later" : "";
    return std::unexpected(wrap(std::move(run.error()), fmt::format("could not run {}{}", program, where)));
  }
  // A non-zero exit gives curl's error text, passed through with_valid_utf8 and trimmed, or a
  // plain message when curl printed nothing.
  if (run->exit_code != 0) {
    const auto said = with_valid_utf8(run->errors);
    const auto words = trim(said);
    if (words.empty()) return fail("the site could not be reached");
    return fail("{}", words);
  }
  // Output cut at most_answer_bytes is refused even though curl succeeded.
  if (run->output_cut) return fail("{}", unreadable_answer);
  return std::move(run->output);
}

std::vector<std::string> version_arguments(std::string_view site) {
  // -sS keeps curl silent except for errors, -L follows redirects, and the check gives up after 20
  // seconds.
  return {"-sS", "-L", "--max-time", "20", fmt::format("{}/api/version", site)};
}

std::vector<std::string> download_arguments(std::string_view site, const Artefact& file,
                                            const std::filesystem::path& destination) {
  const auto path = destination.u8string();
  // --fail turns an HTTP error status into a non-zero exit, which download_artefact treats as a
  // failure, removing the file.
  return {"-sS", "-L", "--fail", "--max-time", "600", "-o", std::string(path.begin(), path.end()),
          fmt::format("{}/dl/{}", site, percent_encoded(file.filename))};
}

Result<Release> parse_release(std::string_view answer) {
  const auto text = with_valid_utf8(answer);
  // Parsing with exceptions off gives a discarded value for bad JSON, reported like any other
  // malformed answer.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return fail("{}", unreadable_answer);
  const auto version = json.find("version");
  if (version == json.end() || !version->is_string()) return fail("{}", unreadable_answer);
  Release release;
  if (const auto notes = json.find("notes"); notes != json.end()) {
    if (!notes->is_string()) return fail("{}", unreadable_answer);
    release.notes = notes->get<std::string>();
  }
  if (const auto files = json.find("files"); files != json.end()) {
    if (!files->is_array()) return fail("{}", unreadable_answer);
    for (const auto& item : *files) {
      auto file = read_artefact(item);
      if (!file) return fail("{}", unreadable_answer);
      release.files.push_back(std::move(*file));
    }
  }
  const auto version_text = version->get<std::string>();
  const auto parsed = parse_version(version_text);
  if (!parsed) return fail("the site named a version this program cannot read: {}", version_text);
  release.version = *parsed;
  return release;
}

Result<Release> check_for_update(std::string_view site) {
  const auto arguments = version_arguments(site);
  auto answer = run_curl(arguments);
  if (!answer) return std::unexpected(answer.error());
  return parse_release(*answer);
}

bool is_newer(const Version& release, const Version& ours) { return release > ours; }

std::optional<Artefact> choose_artefact(std::span<const Artefact> files, bool portable) {
  const auto zip = [](const Artefact& file) { return ends_with_ignoring_case(file.filename, ".zip"); };
  if (portable) {
    for (const auto& file : files) {
      if (zip(file)) return file;
    }
    return std::nullopt;
  }
  // An installed copy takes the first primary file that is not a ZIP, else the first .exe, primary
  // or not. With a.zip (primary) and b.EXE, a portable copy gets a.zip and an installed one gets
  // b.EXE.
  for (const auto& file : files) {
    if (file.primary && !zip(file)) return file;
  }
  for (const auto& file : files) {
    if (ends_with_ignoring_case(file.filename, ".exe")) return file;
  }
  return std::nullopt;
}

// A missing USERPROFILE, or a Downloads path that is not a folder, falls through to the temporary
// folder; when that cannot be found either, the current folder is used.
std::filesystem::path download_folder(bool portable) {
  if (portable) {
    if (const auto home = platform::environment_variable("USERPROFILE")) {
      const auto downloads = std::filesystem::path(*home) / "Downloads";
      std::error_code ignored;
      if (std::filesystem::is_directory(downloads, ignored)) return downloads;
    }
  }
  std::error_code no_temp;
  auto temp = std::filesystem::temp_directory_path(no_temp);
  return no_temp ? std::filesystem::path(".") : temp;
}

std::string hex_digest(std::span<const std::uint8_t> digest) {
  std::string text;
  // Each byte gives two lower-case digits, so a 32-byte digest gives 64.
  for (const auto byte : digest) text += fmt::format("{:02x}", byte);
  return text;
}

Status download_artefact(std::string_view site, const Artefact& file, const std::filesystem::path& destination) {
  std::error_code ignored;
  const auto arguments = download_arguments(site, file, destination);
  if (auto fetched = run_curl(arguments); !fetched) {
    // A failed fetch removes whatever part of the file curl had written.
    std::filesystem::remove(destination, ignored);
    return std::unexpected(fetched.error());
  }
  const auto digest = platform::file_sha256(destination);
  if (!digest) {
    if (digest.error().step == platform::DigestStep::open) {
      return fail("the download went missing before it could be checked");
    }
    return fail("could not read the download back");
  }
  // The published digest is lowered first, since hex_digest is always lower case and the site's
  // letter case is kept as given.
  if (hex_digest(*digest) != ascii_lower(file.sha256)) {
    std::filesystem::remove(destination, ignored);
    return fail("the download does not match the checksum the site published - it was not kept");
  }
  return {};
}

}  // namespace korrimand::update
