#pragma once
// The editing session: undo and redo of whole snapshots, pending text edits, the unsaved-changes
// fingerprint and save. Every editing operation calls `record_undo` before it changes the document,
// with the text it then shows as its status message.

#include <optional>
#include <string>
#include <string_view>

#include "studio/studio_app.h"

namespace korrimand::studio {

/// Replaces the status message and notes the time.
void set_status(StudioApp& app, StatusKind kind, std::string text);
/// The message as the status line shows it now: an ok message older than six seconds is "ready".
[[nodiscard]] StatusMessage shown_status(const StudioApp& app, Clock::time_point now);

/// How many profiles have changes that are not on disk: the changed ones and those deleted since. A
/// renamed profile counts once.
[[nodiscard]] std::size_t unsaved_profile_count(const StudioApp& app);
/// Sets the flag when any profile has changes that are not on disk, else clears it.
void refresh_unsaved(StudioApp& app);
/// Sets the flag whatever the profiles' texts say, for a change they do not show.
void mark_dirty(StudioApp& app);
/// Takes the fingerprint from the profiles as they stand, so that nothing counts as unsaved.
void take_saved_fingerprint(StudioApp& app);

/// Clears the redo stack and pushes a snapshot of the document under `label`.
void record_undo(StudioApp& app, std::string label);

/// The stored value of a profile text field, as its editor shows it.
[[nodiscard]] std::string text_field_value(const Profile& profile, TextField field);
/// Why the pending text would not be committed; nothing when it would.
[[nodiscard]] std::optional<std::string> pending_edit_problem(const StudioApp& app);
/// Starts or continues typing into a field of the selected profile.
void edit_text(StudioApp& app, TextField field, std::string text);
/// Applies the pending text edit as one undo step when it is acceptable and changed; always ends it.
void commit_text_edit(StudioApp& app);

void undo(StudioApp& app);
void redo(StudioApp& app);
/// "Ctrl+Z - undo: {label}", or "nothing to undo" when the stack is empty.
[[nodiscard]] std::string undo_hover(const StudioApp& app);
[[nodiscard]] std::string redo_hover(const StudioApp& app);

/// Why saving (and syncing) cannot run now; nothing when it can.
[[nodiscard]] std::optional<std::string> save_blocked_reason(const StudioApp& app);
/// Writes the changed profiles (and any whose file is missing), removes the files of renamed or
/// deleted ones, and takes the new fingerprint.
void save(StudioApp& app);

/// Makes the selection point into the document: profile, page and tile each clamped into range.
void clamp_selection(StudioApp& app);

}  // namespace korrimand::studio
