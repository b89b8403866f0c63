// A program for the tests of detached starts: writes the arguments it was given (after its own
// name) to the file KORRIMAND_ARGUMENTS_FILE names, each followed by a NUL, so that a test can see
// exactly what arrived. The file appears whole: it is written beside and renamed.
// On Windows the arguments are read the way CommandLineToArgvW reads the command line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

namespace {

std::string utf8_of(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminator
  return text;
}

std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> found;
  for (int i = 1; i < count; ++i) found.push_back(utf8_of(wide[i]));
  LocalFree(wide);
  return found;
}

std::filesystem::path output_file() {
  wchar_t path[4096];
  const DWORD length = GetEnvironmentVariableW(L"KORRIMAND_ARGUMENTS_FILE", path, 4096);
  if (length == 0 || length >= 4096) return {};
  return std::filesystem::path(std::wstring(path, length));
}

}  // namespace
#else
#include <cstdlib>

namespace {

std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::filesystem::path output_file() {
  const char* path = std::getenv("KORRIMAND_ARGUMENTS_FILE");
  return path ? std::filesystem::path(path) : std::filesystem::path();
}

}  // namespace
#endif

int main(int argc, char** argv) {
  const auto target = output_file();
  if (target.empty()) return 2;
  auto part = target;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary);
    for (const auto& argument : arguments(argc, argv)) out << argument << '\0';
    if (!out) return 1;
  }
  std::error_code error;
  std::filesystem::rename(part, target, error);
  return error ? 1 : 0;
}
