#pragma once
// The files Studio asks the user for (a firmware image, a package, a tile's or the backdrop's
// picture): the question the file dialog puts, and what the chosen file is then used for.

#include <filesystem>
#include <string>

#include "platform/file_chooser.h"
#include "studio/studio_app.h"

namespace korrimand::studio {

/// The file dialog's title and the one file type it offers.
struct FileQuestion {
  std::string title;
  platform::FileFilter filter;
};

[[nodiscard]] FileQuestion file_question(FilePurpose purpose);

/// Asks through the desktop's file dialog and uses the answer; without a dialog, Studio's own path
/// field asks instead (`DeviceMenuState::path_prompt`).
void ask_for_file(StudioApp& app, const FileRequest& request);

/// Does with the chosen file what it was asked for. The error is why the file cannot serve at all,
/// for whoever asked to say beside the question; what follows from a usable file reports itself.
[[nodiscard]] Status use_chosen_file(StudioApp& app, const FileRequest& request, const std::filesystem::path& file);

/// Uses the path typed into Studio's own path field; the field stays with the reason when there is
/// no such file or it cannot serve.
void use_typed_path(StudioApp& app, const std::filesystem::path& file);

}  // namespace korrimand::studio
