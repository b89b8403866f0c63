#include "platform/file_chooser.h"

#include <windows.h>

#include <commdlg.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {

Result<std::optional<std::filesystem::path>> choose_file_to_open(std::string_view title, const FileFilter& filter) {
  // The filter is pairs of NUL-ended texts (what is shown, the patterns joined by ';'), ended by one
  // more NUL.
  std::wstring filters = to_wide(filter.name);
  filters.push_back(L'\0');
  for (std::size_t i = 0; i < filter.patterns.size(); ++i) {
    if (i > 0) filters.push_back(L';');
    filters += to_wide(filter.patterns[i]);
  }
  filters.push_back(L'\0');
  filters.push_back(L'\0');
  const auto title_text = to_wide(title);
  std::wstring chosen(32768, L'\0');

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = static_cast<DWORD>(chosen.size());
  dialog.lpstrTitle = title_text.c_str();
  // The process's current folder stays where it was: relative paths elsewhere keep their meaning.
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (GetOpenFileNameW(&dialog) == 0) {
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return std::optional<std::filesystem::path>{};
    return fail("the file dialog failed with code 0x{:04X}", static_cast<unsigned>(code));
  }
  chosen.resize(wcslen(chosen.c_str()));
  return std::optional<std::filesystem::path>(std::filesystem::path(chosen));
}

}  // namespace korrimand::platform
