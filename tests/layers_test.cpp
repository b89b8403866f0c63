// The module folders form layers: a folder includes only its own headers and those of lower layers,
// so no two folders lean on each other and the core never reaches the OS except through platform/.
// The layer table and the module map are read from docs/architecture.md, so the document and this
// test cannot drift apart.

#include "support/built_paths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace korrimand {
namespace {

namespace fs = std::filesystem;

const fs::path source_dir = test::built::source_dir;

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string& architecture_notes() {
  static const std::string text = text_of(source_dir.parent_path() / "docs" / "architecture.md");
  return text;
}

// The lines of one "## " section of the notes.
std::vector<std::string> section_lines(const std::string& heading) {
  std::istringstream in(architecture_notes());
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) inside = line == "## " + heading;
    else if (inside) lines.push_back(line);
  }
  return lines;
}

// Lower layers first; folders of one layer do not include each other.
std::map<std::string, int> layers_from_notes() {
  static const std::regex row(R"(^\| (\d+) \| ([^|]+) \|)");
  static const std::regex folder("`([a-z_]+)`");
  std::map<std::string, int> layer_of;
  for (const auto& line : section_lines("Layers")) {
    std::smatch match;
    if (!std::regex_search(line, match, row)) continue;
    const int layer = std::stoi(match[1]);
    const std::string folders = match[2];
    for (std::sregex_iterator it(folders.begin(), folders.end(), folder), end; it != end; ++it) {
      layer_of[(*it)[1]] = layer;
    }
  }
  return layer_of;
}

// The headers outside the OS backends: the standard library, fmt, nlohmann-json and stb everywhere;
// Dear ImGui in Studio and its window (the platform's gui_ files); OpenGL in the window alone.
// Anything else (an OS header, a library's) belongs in a backend.
enum class Reach { everywhere, studio, window };
const std::regex standard_header(R"(#include <[a-z_]+>)");
const std::vector<std::pair<std::regex, Reach>> allowed_headers{
    {std::regex(R"(#include <(fmt|nlohmann)/[a-z_]+\.h(pp)?>)"), Reach::everywhere},
    {std::regex(R"(#include <(stb/)?stb_image(_write)?\.h>)"), Reach::everywhere},
    {std::regex(R"(#include <(imgui|imgui_stdlib|imgui_internal|backends/imgui_impl_[a-z0-9]+)\.h>)"), Reach::studio},
    {std::regex(R"(#include <GL/gl\.h>)"), Reach::window},
};
const std::regex project_header(R"re(#include "([a-z_]+)/)re");

std::vector<std::string> includes_of(const fs::path& file) {
  std::vector<std::string> found;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#include")) found.push_back(line);
  }
  return found;
}

std::string folder_of(const fs::path& file) { return fs::relative(file, source_dir).begin()->string(); }

bool is_os_backend(const fs::path& file) {
  const auto parent = file.parent_path().filename();
  return parent == "posix" || parent == "win32";
}

bool is_window_layer(const fs::path& file) {
  return file.parent_path().filename() == "platform" && file.filename().string().starts_with("gui_");
}

bool header_allowed(const std::string& line, const fs::path& file, bool studio) {
  if (!line.starts_with("#include <") || std::regex_search(line, standard_header)) return true;
  for (const auto& [pattern, reach] : allowed_headers) {
    if (!std::regex_search(line, pattern)) continue;
    if (reach == Reach::everywhere) return true;
    if (reach == Reach::studio) return studio || is_window_layer(file);
    return is_window_layer(file);
  }
  return false;
}

TEST(Layers, TheNotesGiveEveryLayerItsFolders) {
  const auto layer_of = layers_from_notes();
  EXPECT_EQ(layer_of.at("base"), 0);
  EXPECT_EQ(layer_of.at("platform"), 2);
  EXPECT_GT(layer_of.at("app"), layer_of.at("studio"));
  for (const auto& entry : fs::directory_iterator(source_dir)) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(layer_of.contains(entry.path().filename().string()))
        << "a new folder needs its place in the layer table of docs/architecture.md: " << entry.path().filename();
  }
}

TEST(Layers, EveryFolderIncludesOnlyItsOwnAndLowerLayers) {
  const auto layer_of = layers_from_notes();
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source_dir)) {
    if (!entry.is_regular_file()) continue;
    const auto folder = folder_of(entry.path());
    ASSERT_TRUE(layer_of.contains(folder)) << "a new folder needs its place in the layers: " << folder;
    ++files;
    for (const auto& line : includes_of(entry.path())) {
      std::smatch match;
      if (std::regex_search(line, match, project_header) && match[1] != folder) {
        const auto included = layer_of.find(match[1]);
        ASSERT_NE(included, layer_of.end()) << entry.path() << ": " << line;
        EXPECT_LT(included->second, layer_of.at(folder)) << entry.path() << ": " << line;
      }
      if (!is_os_backend(entry.path())) {
        EXPECT_TRUE(header_allowed(line, entry.path(), folder == "studio")) << entry.path() << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 100);
}

// The tools (the virtual deck, the icon drawer) are core code too: no OS header of their own.
TEST(Layers, ToolsReachTheOsOnlyThroughThePlatform) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source_dir.parent_path() / "tools")) {
    if (!entry.is_regular_file() || is_os_backend(entry.path())) continue;
    const auto name = entry.path().extension();
    if (name != ".cpp" && name != ".h") continue;
    ++files;
    for (const auto& line : includes_of(entry.path())) {
      EXPECT_TRUE(header_allowed(line, entry.path(), false)) << entry.path() << ": " << line;
    }
  }
  EXPECT_GT(files, 0);
}

TEST(Layers, TheModuleMapHasOneGroupForEveryFolder) {
  static const std::regex group(R"(^\| `src/([a-z_]+)` \|)");
  std::map<std::string, int> groups;
  for (const auto& line : section_lines("Module map")) {
    std::smatch match;
    if (std::regex_search(line, match, group)) ++groups[match[1]];
  }
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(source_dir)) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  for (const auto& folder : folders) {
    EXPECT_EQ(groups[folder], 1) << "docs/architecture.md's module map needs one group for src/" << folder;
  }
  for (const auto& [folder, count] : groups) {
    EXPECT_TRUE(folders.contains(folder)) << "the module map names src/" << folder << ", which is not there";
  }
}

}  // namespace
}  // namespace korrimand
