// A program for the tests of what a started program inherits: writes the numbers of its open file
// descriptors, one a line in ascending order, to the file its one argument names. The file appears
// whole: it is written beside and renamed.

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return 1;
  std::vector<int> open;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const int fd = std::atoi(name.c_str());
    if (fd != dirfd(folder)) open.push_back(fd);
  }
  closedir(folder);
  std::sort(open.begin(), open.end());
  const std::filesystem::path target = argv[1];
  auto part = target;
  part += ".part";
  {
    std::ofstream out(part);
    for (const int fd : open) out << fd << '\n';
    if (!out) return 1;
  }
  std::error_code error;
  std::filesystem::rename(part, target, error);
  return error ? 1 : 0;
}
