#pragma once
// What the device menu and its dialogs keep between frames: the settings files' values as Studio
// shows them, the dialogs waiting for an answer, and the update offer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/channel.h"
#include "base/error.h"
#include "base/version.h"
#include "packages/manifest.h"
#include "platform/file_chooser.h"
#include "profile/grid.h"
#include "update/update_check.h"

namespace korrimand::studio {

/// A grid change waiting for "Reflow" or "Cancel".
struct PendingReflow {
  GridRaw grid{};
  std::size_t pages = 0;  ///< pages that hold more tiles than the new grid has cells
};

/// A package file that read as a package, waiting for "Install" or "Cancel".
struct PendingPackage {
  Manifest manifest{};
  std::filesystem::path path{};
  std::string failure{};  ///< why the last "Install" installed nothing
};

enum class OfferStage { offered, downloading, downloaded };

/// The newer release the site offered, and how far its download has come.
struct UpdateOffer {
  update::Release release{};
  std::optional<update::Artefact> file{};  ///< the file for this copy; none when the release has none
  OfferStage stage = OfferStage::offered;
  std::filesystem::path destination{};
};

/// What the update jobs hand back besides their status line: the release a check found (nothing
/// when it found none newer), or that a download was verified.
struct UpdateNews {
  std::optional<update::Release> release{};
  bool downloaded = false;
  std::string failure{};  ///< why the check or the download failed
};

/// What a file Studio asks for is for.
enum class FilePurpose { firmware, package, tile_picture, backdrop_picture };

/// A file Studio asks for; a tile's picture names its cell in the selected profile.
struct FileRequest {
  FilePurpose purpose = FilePurpose::firmware;
  std::size_t page = 0;
  std::size_t tile = 0;
};

/// Studio's own path field, asking when the desktop offers no file chooser.
struct PathPrompt {
  FileRequest request{};
  std::string text{};
  std::string failure{};  ///< why the path given last could not be used
};

/// Asks the user for a file: the desktop's dialog, or what a test puts in its place.
using FileChooser = std::function<Result<std::optional<std::filesystem::path>>(std::string_view title,
                                                                              const platform::FileFilter& filter)>;

struct DeviceMenuState {
  // The settings files' values, read once at start and written on every change.
  int brightness = 100;
  bool brightness_dragging = false;
  bool hold_mark = false;
  bool notify_on = true;
  int notify_seconds = 2;
  bool usage_log = false;
  std::string calendar_text{};
  std::string calendar_refusal{};  ///< why the address in the field was not saved

  std::optional<PendingReflow> reflow{};
  std::optional<PendingPackage> package{};
  std::optional<UpdateOffer> offer{};
  bool about = false;
  std::optional<PathPrompt> path_prompt{};

  std::optional<Receiver<UpdateNews>> update_news{};
  std::string update_failure{};  ///< why the last check or download failed, shown in its dialog
  std::string site{};     ///< the product web site, https, without a final "/"
  bool portable = false;  ///< this copy keeps its data beside the program
  FileChooser choose_file = platform::choose_file_to_open;
};

}  // namespace korrimand::studio
