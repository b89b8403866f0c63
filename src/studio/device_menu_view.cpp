// The device menu, the "bright" slider, "about", and the dialogs they open, as ImGui draws them.

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8_path.h"
#include "firmware/carried_firmware.h"
#include "packages/registry.h"
#include "studio/deck_jobs.h"
#include "studio/device_menu.h"
#include "studio/file_requests.h"
#include "studio/gui_probe.h"
#include "studio/session.h"
#include "studio/studio_view.h"
#include "platform/wording.h"

namespace korrimand::studio {
namespace {

// Unscaled; scaled() converts it when the popup's size is set.
constexpr float device_menu_width = 340;  // the widest line, the grid note, whole
// Dialogs size themselves to their content, and ImGui stores no position or size for them between
// runs.
constexpr ImGuiWindowFlags dialog_flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

ImVec4 menu_rgba(ImU32 packed) { return ImGui::ColorConvertU32ToFloat4(packed); }

// A button, pressed also by the dialog's key when `keyed`.
bool menu_button(const char* label, bool enabled = true, bool keyed = false) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label);
  ImGui::EndDisabled();
  note_item(label);
  // A keyed press counts only when the button is enabled, so Enter cannot trigger a greyed-out
  // button.
  return clicked || (enabled && keyed);
}

// Sync, daemon-sync waits and firmware writes hold the deck; probes and update jobs do not.
bool deck_held(const StudioApp& app) { return app.job && app.job->holds_deck; }

// An error said where it arose: under the field or inside the dialog that caused it.
void error_beside(const std::string& text, std::string_view label) {
  // Wraps at 28 font sizes from the current position, so a long reason stays inside the dialog.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetFontSize() * 28);
  ImGui::TextColored(menu_rgba(colour::error), "%s", text.c_str());
  ImGui::PopTextWrapPos();
  note_item(label);
}

void draw_grid_choices(StudioApp& app) {
  ImGui::TextDisabled("Grid");
  for (const auto& rung : ladder) {
    const auto label = grid_label(rung.cols, rung.rows);
    // Choosing a rung may only set the pending reflow, which the "Pages do not fit" dialog then
    // shows.
    if (ImGui::RadioButton(label.c_str(), app.grid == rung)) choose_grid(app, rung);
    note_item(label);
    hover_text("bigger tiles are easier to hit and there are fewer of them");
  }
  ImGui::TextDisabled("sync to send the new shape to the deck");
}

void draw_bar_choosers(StudioApp& app) {
  ImGui::TextDisabled("Status bar");
  for (std::size_t corner = 0; corner < corner_names.size(); ++corner) {
    const auto shown = fmt::format("{}: {}", corner_names[corner], reading_label(app.settings.bar[corner]));
    ImGui::SetNextItemWidth(-1);
    // The hidden id uses the corner's index, so each combo keeps one ImGui id while its shown
    // label changes.
    const auto id = fmt::format("##corner {}", corner);
    // Tall enough for every reading: a list that scrolls hides the last two.
    if (ImGui::BeginCombo(id.c_str(), shown.c_str(), ImGuiComboFlags_HeightLargest)) {
      for (const auto reading : all_readings) {
        const auto choice = fmt::format("{}: {}", corner_names[corner], reading_label(reading));
        if (ImGui::Selectable(choice.c_str(), app.settings.bar[corner] == reading)) set_bar_reading(app, corner, reading);
        note_item(choice);
        // Only the temperature choice carries a hover, with the platform's note about when a
        // temperature is missing.
        if (reading == Reading::temp) hover_text(std::string(platform::system_wording().temperature_missing).c_str());
      }
      ImGui::EndCombo();
    }
    note_item(corner_names[corner]);
  }
}

void draw_switches(StudioApp& app) {
  auto& menu = app.device_menu;
  // The checkboxes edit local copies. State changes only through the setters, which also write the
  // file.
  bool hold = menu.hold_mark;
  if (ImGui::Checkbox("hold mark", &hold)) set_hold_mark_file(app, hold);
  note_item("hold mark");
  hover_text("marks the top-right corner of every tile that has a hold action");

  bool notify = menu.notify_on;
  if (ImGui::Checkbox("notifications", &notify)) set_notifications_file(app, notify, menu.notify_seconds);
  note_item("notifications");
  hover_text("lets `korrimand notify` take the status bar over for a moment; the app icon and the clock stay put");
  // The slider changes only memory while dragged, kept to 1..10.
  int seconds = menu.notify_seconds;
  ImGui::SetNextItemWidth(-1);
  if (ImGui::SliderInt("##notify seconds", &seconds, 1, 10, "notifications show for %ds",
                       ImGuiSliderFlags_AlwaysClamp)) {
    menu.notify_seconds = std::clamp(seconds, 1, 10);
  }
  note_item("notification seconds");
  // The file is written once, when the slider is released after an edit.
  if (ImGui::IsItemDeactivatedAfterEdit()) set_notifications_file(app, menu.notify_on, menu.notify_seconds);
  hover_text("how long one notification owns the strip");

  bool usage = menu.usage_log;
  if (ImGui::Checkbox("usage log", &usage)) set_usage_file(app, usage);
  note_item("usage log");
}

void draw_calendar_field(StudioApp& app) {
  auto& menu = app.device_menu;
  ImGui::TextDisabled("Calendar (ICS address)");
  // A zeroed 2048-byte buffer, refilled from calendar_text every frame. copy leaves at least the
  // last byte as the terminator.
  std::array<char, 2048> text{};
  menu.calendar_text.copy(text.data(), text.size() - 1);
  ImGui::SetNextItemWidth(-1);
  if (ImGui::InputTextWithHint("##calendar", "published ICS address - https:// or webcal://", text.data(), text.size())) {
    menu.calendar_text = text.data();
  }
  note_item("calendar address");
  hover_text("feeds the `meeting` face and the `join` action. The address is a key to the whole calendar, so it "
             "stays in deck-calendar.txt in the data folder, never in a profile.");
  // Commits only when the field loses focus after an edit, not on every keystroke.
  if (ImGui::IsItemDeactivatedAfterEdit()) commit_calendar_address(app, menu.calendar_text);
  if (!menu.calendar_refusal.empty()) error_beside(menu.calendar_refusal, "calendar address refused");
}

void draw_firmware_items(StudioApp& app) {
  const auto carried = carried_firmware_version();
  const auto version = carried ? format_version(*carried) : std::string("(none)");
  const bool update = firmware_update_offered(app.deck.seen, carried);
  // "Update" when the deck's firmware differs from the carried one, otherwise "Reflash"; both
  // write the carried image.
  const char* label = update ? "Update firmware" : "Reflash firmware";
  // Disabled with no carried image or while a job holds the deck.
  if (ImGui::MenuItem(label, nullptr, false, !deck_held(app) && carried)) start_firmware_write(app, std::nullopt);
  note_item(label);
  hover_text(fmt::format("writes firmware {} to the deck over USB - it restarts, and what is on the card is left alone", version)
                 .c_str());
  // The chosen file comes back through the file request; the write starts from there.
  if (ImGui::MenuItem("Flash a .hex file...", nullptr, false, !deck_held(app))) ask_for_file(app, FileRequest{FilePurpose::firmware});
  note_item("Flash a .hex file...");
  hover_text("writes a .hex you downloaded or built yourself, instead of the one this build carries");
}

void draw_menu_body(StudioApp& app) {
  draw_grid_choices(app);
  ImGui::Separator();
  draw_bar_choosers(app);
  ImGui::Separator();
  draw_switches(app);
  ImGui::Separator();
  draw_calendar_field(app);
  ImGui::Separator();
  draw_firmware_items(app);
  // "Sync everything" is the sync with `everything` set, disabled while the deck is held.
  if (ImGui::MenuItem("Sync everything", nullptr, false, !deck_held(app))) sync(app, true);
  note_item("Sync everything");
  hover_text("rewrites every icon on the card, not just what changed - for a card you suspect. A first-sized push "
             "takes a while; the status strip counts it down");
  if (ImGui::MenuItem("Install a package...")) ask_for_file(app, FileRequest{FilePurpose::package});
  note_item("Install a package...");
  hover_text("adds an extension package - what it asks to do is shown before anything is written. `korrimand package "
             "install <file>` is the same door from a shell");
}

// A modal that opens while `open` holds; `body` answers true to close it.
template <typename Body>
void modal(const char* title, bool open, Body body) {
  // Opens the popup once, when `open` is true and it is not showing yet. If the state is cleared
  // elsewhere, each body's own check returns true and closes it.
  if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  if (!ImGui::BeginPopupModal(title, nullptr, dialog_flags)) return;
  if (body()) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_path_prompt(StudioApp& app) {
  auto& prompt = app.device_menu.path_prompt;
  if (!prompt) return;
  const auto question = file_question(prompt->request.purpose);
  modal(question.title.c_str(), true, [&] {
    const auto key = dialog_key();
    ImGui::TextUnformatted(question.filter.name.c_str());
    std::array<char, 4096> text{};
    prompt->text.copy(text.data(), text.size() - 1);
    ImGui::SetNextItemWidth(scaled(420));
    // Opened to type a path: the field has the keyboard at once.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (ImGui::InputTextWithHint("##path", "the file's full path", text.data(), text.size())) prompt->text = text.data();
    note_item("file path");
    if (!prompt->failure.empty()) error_beside(prompt->failure, "file path refused");
    const auto typed = std::string(trim(prompt->text));
    if (menu_button("Open", !typed.empty(), key == DialogKey::confirm)) {
      use_typed_path(app, path_from_utf8(typed));
      // Closes only if use_typed_path cleared the prompt; otherwise the prompt stays open with its
      // failure shown under the field.
      return !prompt;
    }
    ImGui::SameLine();
    if (menu_button("Cancel", true, key == DialogKey::cancel)) {
      prompt.reset();
      return true;
    }
    return false;
  });
}

void draw_reflow_dialog(StudioApp& app) {
  auto& pending = app.device_menu.reflow;
  modal("Pages do not fit", pending.has_value(), [&] {
    if (!pending) return true;
    const auto key = dialog_key();
    const auto cells = pending->grid.cols * pending->grid.rows;
    ImGui::Text("%zu page(s) hold more than %d tiles. Reflow them onto extra pages?", pending->pages, cells);
    ImGui::TextDisabled("jump actions are updated to follow the pages they point at");
    if (menu_button("Reflow", true, key == DialogKey::confirm)) {
      // Copied before the reset, because the pending state holds the grid.
      const auto grid = pending->grid;
      pending.reset();
      apply_grid_change(app, grid);
      return true;
    }
    ImGui::SameLine();
    if (menu_button("Cancel", true, key == DialogKey::cancel)) {
      pending.reset();
      return true;
    }
    return false;
  });
}

void draw_install_dialog(StudioApp& app) {
  auto& pending = app.device_menu.package;
  modal("Install a package", pending.has_value(), [&] {
    if (!pending) return true;
    const auto key = dialog_key();
    const auto& manifest = pending->manifest;
    ImGui::Text("%s %s by %s", manifest.name.c_str(), manifest.version.c_str(), manifest.publisher.c_str());
    ImGui::TextDisabled("%s", manifest.id.c_str());
    ImGui::Spacing();
    if (manifest.permissions.empty()) {
      ImGui::TextUnformatted("asks for no special permissions");
    } else {
      ImGui::TextUnformatted("this package asks to:");
      for (const auto permission : manifest.permissions) {
        const auto line = fmt::format("  - {} ({})", permission_description(permission), permission_name(permission));
        ImGui::TextColored(menu_rgba(colour::warning), "%s", line.c_str());
      }
    }
    ImGui::Text("provides %s", provides_summary(manifest).c_str());
    ImGui::Spacing();
    if (!pending->failure.empty()) error_beside(pending->failure, "install failed");
    if (menu_button("Install", true, key == DialogKey::confirm)) {
      install_pending_package(app);
      // On failure the pending package stays, with its reason shown, so the dialog stays open.
      return !pending;
    }
    ImGui::SameLine();
    if (menu_button("Cancel", true, key == DialogKey::cancel)) {
      pending.reset();
      return true;
    }
    return false;
  });
}

void draw_offer_file(StudioApp& app, UpdateOffer& offer, bool confirmed) {
  const auto& file = *offer.file;
  ImGui::Text("%s   %s", file.filename.c_str(), megabytes(file.bytes).c_str());
  switch (offer.stage) {
    case OfferStage::offered:
      // Disabled while any job runs, since the download is itself a job.
      if (menu_button("download it", !app.job, confirmed)) start_download(app);
      ImGui::SameLine();
      break;
    case OfferStage::downloading: {
      // Read from the partial file's size each frame.
      const int percent = download_percent(app);
      ImGui::TextUnformatted("downloading\xe2\x80\xa6");
      const auto overlay = fmt::format("{}%", percent);
      ImGui::ProgressBar(static_cast<float>(percent) / 100.0F, ImVec2(scaled(300), 0), overlay.c_str());
      note_item("download progress");
      break;
    }
    case OfferStage::downloaded:
      ImGui::TextColored(menu_rgba(colour::accent), "\xe2\x97\x8f sha-256 matches the site");
      note_item("checksum matches");
      if (app.device_menu.portable) {
        ImGui::TextWrapped("%s", fmt::format("This copy is portable, so it cannot replace itself while it is running. The "
                                             "ZIP will be shown in {} - close Studio and extract it over this folder.",
                                             platform::system_wording().file_manager)
                                     .c_str());
        if (menu_button("show me the file", true, confirmed)) show_downloaded_file(app);
      } else {
        ImGui::TextWrapped("%s", std::string(platform::system_wording().installing_update).c_str());
        // An installed copy also only shows the file; nothing here runs it.
        if (menu_button("install it", true, confirmed)) show_downloaded_file(app);
      }
      ImGui::SameLine();
      break;
  }
}

void draw_update_dialog(StudioApp& app) {
  auto& offer = app.device_menu.offer;
  modal("A newer version", offer.has_value(), [&] {
    if (!offer) return true;
    const auto key = dialog_key();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 36);
    ImGui::Text("%s  \xe2\x80\xa2  you have %s", format_version(offer->release.version).c_str(),
                std::string(program_version).c_str());
    note_item("newer version");
    if (!offer->release.notes.empty()) {
      ImGui::Spacing();
      ImGui::TextUnformatted("What changed");
      for (const auto line : split(offer->release.notes, '\n')) {
        if (!trim(line).empty()) ImGui::TextDisabled("%.*s", static_cast<int>(line.size()), line.data());
      }
    }
    ImGui::Spacing();
    bool close = false;
    // Without a file for this kind of copy, only the download page is offered.
    if (!offer->file) {
      ImGui::TextUnformatted("This release does not include a file this copy can install.");
      if (menu_button("open the download page", true, key == DialogKey::confirm)) {
        open_download_page(app);
        close = true;
      }
      ImGui::SameLine();
    } else {
      if (!app.device_menu.update_failure.empty()) error_beside(app.device_menu.update_failure, "download failed");
      draw_offer_file(app, *offer, key == DialogKey::confirm);
    }
    // Hidden in the frame where another button already closed the dialog; the cancel key clears
    // the offer.
    if (!close && menu_button("not now", true, key == DialogKey::cancel)) {
      offer.reset();
      close = true;
    }
    ImGui::PopTextWrapPos();
    return close;
  });
}

void draw_about_dialog(StudioApp& app) {
  auto& menu = app.device_menu;
  modal("About Korrimand", menu.about, [&] {
    // Nothing here may start on its own, so Enter and Escape both close.
    const bool keyed = dialog_key() != DialogKey::none;
    if (ImGui::BeginTable("facts", 2)) {
      for (const auto& [name, value] : about_facts(app)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", name.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(value.c_str());
        note_item(fmt::format("about {}", name));
      }
      ImGui::EndTable();
    }
    ImGui::Spacing();
    ImGui::TextDisabled("Elsewhere");
    const auto site = menu.site + "/";
    if (ImGui::SmallButton(site.c_str())) open_product_site(app);
    note_item("product site");
    if (ImGui::SmallButton("the folder holding these files  \xe2\x86\x97")) open_data_folder(app);
    note_item("data folder");
    ImGui::TextDisabled("the check asks the site once, when you press it. Nothing checks on its own.");
    ImGui::Spacing();
    bool close = false;
    // Disabled while any job runs, since the check needs the one job slot.
    if (menu_button("check for updates", !app.job)) start_update_check(app);
    if (app.job) hover_text("something else is running - this can wait for it");
    ImGui::SameLine();
    if (menu_button("copy details")) {
      ImGui::SetClipboardText(about_details(app).c_str());
      set_status(app, StatusKind::ok, "details copied - paste them into the report");
    }
    ImGui::SameLine();
    if (menu_button("Close", true, keyed)) {
      menu.about = false;
      close = true;
    }
    if (!menu.update_failure.empty()) error_beside(menu.update_failure, "update check failed");
    // The check's answer may have opened "A newer version" in this dialog's place.
    return close || !menu.about;
  });
}

}  // namespace

void draw_device_controls(StudioApp& app, StudioView& view) {
  auto& menu = app.device_menu;
  auto& options = view.faces.options;
  // The previews are rebuilt only when the brightness or hold mark differs from what the cached
  // faces were drawn with.
  if (options.lift != menu.brightness || options.hold_mark != menu.hold_mark) {
    options.lift = menu.brightness;
    options.hold_mark = menu.hold_mark;
    clear_faces(view.faces);
  }
  ImGui::SetNextItemWidth(scaled(120));
  int brightness = menu.brightness;
  if (ImGui::SliderInt("##bright", &brightness, 0, 100, "bright %d%%")) preview_brightness(app, brightness);
  note_item("bright");
  hover_text("lifts the midtones of everything the deck shows, for viewing the panel off-axis");
  // Commits only after a drag that actually changed the value, since only preview_brightness sets
  // the dragging flag.
  if (ImGui::IsItemDeactivated() && menu.brightness_dragging) commit_brightness(app);
  ImGui::SameLine();
  if (ImGui::Button("device")) ImGui::OpenPopup("device menu");
  note_item("device");
  hover_text("settings that belong to the deck rather than to a profile");
  ImGui::SetNextWindowSize(ImVec2(scaled(device_menu_width), 0));
  if (ImGui::BeginPopup("device menu")) {
    draw_menu_body(app);
    ImGui::EndPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button("about")) {
    // Each opening of About clears the last update-check failure.
    menu.about = true;
    menu.update_failure.clear();
  }
  note_item("about");
  hover_text("About Korrimand");
}

void draw_device_dialogs(StudioApp& app) {
  // Drained first, so a release that arrives this frame closes About and opens the offer in the
  // same frame.
  drain_update_news(app);
  draw_path_prompt(app);
  draw_reflow_dialog(app);
  draw_install_dialog(app);
  draw_update_dialog(app);
  draw_about_dialog(app);
}

}  // namespace korrimand::studio
