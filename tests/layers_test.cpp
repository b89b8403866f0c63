// The module folders form layers: a folder includes only its own headers and those of lower layers,
// so no two folders lean on each other and the core never reaches the OS except through platform/.
// The table is the one docs/architecture.md shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// Lower layers first; folders of one layer do not include each other.
const std::map<std::string, int> layer_of{
    {"base", 0},     {"handoff", 1},  {"platform", 2}, {"home", 3},     {"ports", 3},
    {"picture", 3},  {"profile", 4},  {"packages", 5}, {"render", 5},   {"context", 5},   {"usage", 5},
    {"compile", 6},  {"firmware", 6}, {"readings", 6}, {"calendar", 6}, {"update", 6}, {"link", 7},       {"actions", 7},
    {"conditions", 7}, {"deck", 8},   {"vdeck", 8},
    {"snapshot", 8}, {"calib", 8},    {"daemon", 9},   {"selftest", 9}, {"studio", 10}, {"app", 11},
};

// Headers only an OS backend may include.
const std::regex os_header(R"(#include <(sys/.*|unistd\.h|fcntl\.h|termios\.h|poll\.h|dlfcn\.h|signal\.h|pwd\.h|windows\.h|winsock2\.h|libserialport\.h|xcb/.*|xkbcommon/.*|systemd/.*|GL/.*|GLFW/.*|fontconfig/.*)>)");
// Dear ImGui is Studio's: its window (the platform's gui_ files and backends) and Studio's own code
// include it, nothing else.
const std::regex imgui_header(R"(#include <(imgui|backends/imgui)[a-z_]*\.h>)");
const std::regex project_header(R"re(#include "([a-z_]+)/)re");

struct Include {
  fs::path file;
  std::string line;
};

std::vector<Include> includes_of(const fs::path& file) {
  std::vector<Include> found;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#include")) found.push_back({file, line});
  }
  return found;
}

std::string folder_of(const fs::path& file) {
  return fs::relative(file, KORRIMAND_SOURCE_DIR).begin()->string();
}

bool is_os_backend(const fs::path& file) {
  const auto parent = file.parent_path().filename();
  return parent == "posix" || parent == "win32";
}

bool is_window_layer(const fs::path& file) {
  return file.parent_path().filename() == "platform" && file.filename().string().starts_with("gui_");
}

TEST(Layers, EveryFolderIncludesOnlyItsOwnAndLowerLayers) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(KORRIMAND_SOURCE_DIR)) {
    if (!entry.is_regular_file()) continue;
    const auto folder = folder_of(entry.path());
    ASSERT_TRUE(layer_of.contains(folder)) << "a new folder needs its place in the layers: " << folder;
    ++files;
    for (const auto& [file, line] : includes_of(entry.path())) {
      std::smatch match;
      if (std::regex_search(line, match, project_header) && match[1] != folder) {
        const auto included = layer_of.find(match[1]);
        ASSERT_NE(included, layer_of.end()) << file << ": " << line;
        EXPECT_LT(included->second, layer_of.at(folder)) << file << ": " << line;
      }
      // The window layer's shared OpenGL calls are the same on both systems.
      const bool shared_opengl = is_window_layer(file) && line.starts_with("#include <GL/gl.h>");
      if (!is_os_backend(file) && !shared_opengl) {
        EXPECT_FALSE(std::regex_search(line, os_header)) << file << ": " << line;
      }
      if (!is_os_backend(file) && !is_window_layer(file) && folder != "studio") {
        EXPECT_FALSE(std::regex_search(line, imgui_header)) << file << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 100);
}

}  // namespace
}  // namespace korrimand
