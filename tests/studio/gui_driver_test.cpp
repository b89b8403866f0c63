// The GUI driver on a small frame of ImGui code written here: buttons found and clicked by their
// labels, a drag between two drop targets, typing into a text field, key chords, files dropped on
// the window and the close request, and what the probe reports.

#include "studio/gui_driver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "studio/gui_probe.h"

namespace korrimand::test {
namespace {

using studio::note_item;

// What the scene saw happen.
struct DriverSceneLog {
  int saves = 0;
  int syncs = 0;
  std::string moved;  // "{from}->{to}" of the last tile dropped on another
  bool copied = false;
  std::string menu_choice;
  std::vector<std::string> chords;
  std::vector<std::filesystem::path> dropped;
  // This is the tile under the mouse in the frame that carried the files.
  std::string dropped_on;
  // This counts the frames that received files, so a test can prove a drop arrived once.
  int drop_frames = 0;
  int close_requests = 0;
};

// A scene like Studio's in miniature: a window over the whole display with labelled controls.
struct DriverScene {
  DriverSceneLog log;
  // InputText writes into this buffer, and sizeof name gives it all 64 bytes, terminator included.
  char name[64] = "";
  bool show_extra = true;
  bool allow_close = false;

  platform::GuiFrameAnswer frame(const platform::GuiEvents& events) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!events.dropped_files.empty()) {
      log.dropped = events.dropped_files;
      ++log.drop_frames;
    }
    log.close_requests += events.close_requested ? 1 : 0;
    // Chords the frame itself answers, as Studio's shortcuts do, unless a text field has the keyboard.
    if (!io.WantTextInput && io.KeyCtrl && ImGui::IsKeyPressed('Z', false)) {
      log.chords.push_back(io.KeyShift ? "redo" : "undo");
    }
    if (!io.WantTextInput && io.KeyCtrl && ImGui::IsKeyPressed('S', false)) log.chords.push_back("save");

    // The window covers the whole display from its corner, so positions inside it are screen
    // coordinates as the probe gives them.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    if (ImGui::Button("Save")) ++log.saves;
    note_item("Save");
    ImGui::SameLine();
    // Sync is drawn but cannot be clicked, and the probe reports it as not enabled.
    ImGui::BeginDisabled();
    if (ImGui::Button("Sync")) ++log.syncs;
    note_item("Sync");
    ImGui::EndDisabled();
    ImGui::InputText("name", name, sizeof name);
    note_item("name");
    for (const char* tile : {"tile 1", "tile 2", "tile 3"}) {
      ImGui::Button(tile, {120, 80});
      note_item(tile);
      // The hover check runs only in the frame that carries files, which records where they fell.
      if (!events.dropped_files.empty() && ImGui::IsItemHovered()) log.dropped_on = tile;
      if (ImGui::BeginDragDropSource()) {
        // The length includes the terminating null, so the target can read Data as a C string.
        ImGui::SetDragDropPayload("tile", tile, std::char_traits<char>::length(tile) + 1);
        ImGui::TextUnformatted(io.KeyCtrl ? "copy" : "move");
        ImGui::EndDragDropSource();
      }
      if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("tile")) {
          log.moved = std::string(static_cast<const char*>(payload->Data)) + "->" + tile;
          // Ctrl is read when the payload is accepted, which is why the driver releases the button
          // before letting Ctrl go.
          log.copied = io.KeyCtrl;
        }
        ImGui::EndDragDropTarget();
      }
      // Right-clicking the tile opens this popup. Its items are noted only while it is open, so
      // "Cut" can be found only then.
      if (ImGui::BeginPopupContextItem(tile)) {
        for (const char* choice : {"Cut", "Copy"}) {
          if (ImGui::MenuItem(choice)) log.menu_choice = std::string(choice) + " " + tile;
          note_item(choice);
        }
        ImGui::EndPopup();
      }
      ImGui::SameLine();
    }
    ImGui::NewLine();
    if (show_extra) {
      ImGui::Button("extra");
      note_item("extra");
    }
    ImGui::End();
    // A close happens only when the scene allows it and the user asked in this very frame.
    return {.redraw_after = std::chrono::milliseconds(200), .close = allow_close && events.close_requested};
  }
};

class GuiDriverTest : public testing::Test {
 protected:
  DriverScene scene;
  // scene is declared before driver, so it already exists when the driver's lambda is stored and
  // first called.
  GuiDriver driver{[this](const platform::GuiEvents& events) { return scene.frame(events); }, {800, 600}};

  // Two frames run so the probe has a finished frame to answer from before any test looks an item
  // up.
  void SetUp() override { driver.run_frames(2); }
};

TEST_F(GuiDriverTest, ClicksAButtonFoundByItsLabelOnce) {
  ASSERT_TRUE(driver.click_item("Save"));
  EXPECT_EQ(scene.log.saves, 1);
  ASSERT_TRUE(driver.click_item("Save"));
  EXPECT_EQ(scene.log.saves, 2);
  // A click beside it is no click on it.
  const auto save = driver.item("Save");
  ASSERT_TRUE(save);
  // A point 300 pixels beyond Save's bottom-right corner lies outside the button.
  driver.click({save->max.x + 300, save->max.y + 300});
  EXPECT_EQ(scene.log.saves, 2);
}

TEST_F(GuiDriverTest, AnItemNotDrawnCannotBeClicked) {
  const auto missing = driver.click_item("Load");
  EXPECT_FALSE(missing);
  EXPECT_STREQ(missing.message(), "no item \"Load\" in the last frame");
}

TEST_F(GuiDriverTest, TheProbeTellsEnabledFromDisabledAndClicksOnDisabledDoNothing) {
  const auto save = driver.item("Save");
  const auto sync = driver.item("Sync");
  ASSERT_TRUE(save && sync);
  EXPECT_TRUE(save->enabled);
  EXPECT_FALSE(sync->enabled);
  EXPECT_TRUE(save->visible);
  // Side by side on one line, each a real rectangle.
  EXPECT_LT(save->min.x, save->max.x);
  EXPECT_LT(save->min.y, save->max.y);
  EXPECT_LE(save->max.x, sync->min.x);
  // Equal top edges show the two buttons share a line.
  EXPECT_EQ(save->min.y, sync->min.y);
  ASSERT_TRUE(driver.click_item("Sync"));
  EXPECT_EQ(scene.log.syncs, 0);
}

TEST_F(GuiDriverTest, TheProbeAnswersFromTheLastFinishedFrame) {
  ASSERT_TRUE(driver.item("extra"));
  scene.show_extra = false;
  driver.run_frames();
  EXPECT_FALSE(driver.item("extra"));

  // Inside a frame, the one before it is the last finished.
  scene.show_extra = true;
  std::optional<studio::ProbedItem> seen_inside;
  // The probe answers from the frame before, so a lookup inside the frame lags the drawing by one
  // frame, as the checks below trace.
  GuiDriver inner([&](const platform::GuiEvents& events) {
    seen_inside = studio::find_item("extra");
    return scene.frame(events);
  });
  inner.run_frames();
  EXPECT_FALSE(seen_inside) << "the first frame has no frame before it";
  inner.run_frames();
  EXPECT_TRUE(seen_inside);
  scene.show_extra = false;
  inner.run_frames();
  EXPECT_TRUE(seen_inside) << "drawn in the frame before";
  inner.run_frames();
  EXPECT_FALSE(seen_inside);
}

TEST_F(GuiDriverTest, TheProbeSwitchedOffNotesNothing) {
  studio::enable_gui_probe(false);
  driver.run_frames();
  EXPECT_FALSE(driver.item("Save"));
  studio::enable_gui_probe(true);
  driver.run_frames();
  EXPECT_TRUE(driver.item("Save"));
}

TEST_F(GuiDriverTest, DragsATileOntoAnotherAndCopiesWithCtrlHeld) {
  ASSERT_TRUE(driver.drag_item("tile 1", "tile 3"));
  EXPECT_EQ(scene.log.moved, "tile 1->tile 3");
  EXPECT_FALSE(scene.log.copied);

  ASSERT_TRUE(driver.drag_item("tile 3", "tile 2", true));
  EXPECT_EQ(scene.log.moved, "tile 3->tile 2");
  EXPECT_TRUE(scene.log.copied);
  // GetIO reads whichever context is current, and that is still the driver's after the drag.
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl) << "Ctrl is let go after the drag";
}

TEST_F(GuiDriverTest, ADragReleasedOutsideEveryTargetDeliversNothing) {
  const auto tile = driver.item("tile 2");
  ASSERT_TRUE(tile);
  // The release point is 200 pixels below the tile's bottom edge, outside the row of tiles.
  driver.drag(tile->centre(), {tile->centre().x, tile->max.y + 200});
  EXPECT_EQ(scene.log.moved, "");
}

TEST_F(GuiDriverTest, TypesIntoATextFieldAndItsCtrlZStaysWithTheField) {
  ASSERT_TRUE(driver.click_item("name"));
  driver.type("deck ");
  // Multi-byte UTF-8 text goes in through a single call.
  driver.type("日本語");
  EXPECT_STREQ(scene.name, "deck 日本語");
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);
  // The field undoes its own typing, a character at a time; the frame's shortcut does not fire
  // meanwhile.
  driver.press("Ctrl+Z");
  // The field's own undo drops only the last character typed, three bytes of UTF-8.
  EXPECT_STREQ(scene.name, "deck 日本");
  EXPECT_EQ(scene.log.chords, std::vector<std::string>{});
  driver.press("Escape");
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
}

TEST_F(GuiDriverTest, PressesChordsThatTheFrameSees) {
  driver.press("Ctrl+Z");
  driver.press("Ctrl+Shift+Z");
  // "z" has no Ctrl, so the frame records nothing. "Ctrl+s" maps the lower-case s to 'S' and
  // counts as save.
  driver.press("z");
  driver.press("Ctrl+s");
  EXPECT_EQ(scene.log.chords, (std::vector<std::string>{"undo", "redo", "save"}));
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  EXPECT_FALSE(ImGui::GetIO().KeyShift);
}

TEST_F(GuiDriverTest, AnUnknownChordFailsTheTest) {
  // The failure is non-fatal, so this macro can catch it. "Pause" is neither a letter nor a name
  // in the key table.
  EXPECT_NONFATAL_FAILURE(driver.press("Ctrl+Pause"), "unknown key Pause in Ctrl+Pause");
  EXPECT_NONFATAL_FAILURE(driver.press("Hyper+Z"), "unknown modifier Hyper in Hyper+Z");
}

TEST_F(GuiDriverTest, RightClickOpensTheContextMenuWhoseItemsAreClickedByLabel) {
  EXPECT_FALSE(driver.item("Cut"));
  ASSERT_TRUE(driver.right_click_item("tile 2"));
  ASSERT_TRUE(driver.item("Cut"));
  ASSERT_TRUE(driver.click_item("Cut"));
  EXPECT_EQ(scene.log.menu_choice, "Cut tile 2");
  EXPECT_FALSE(driver.item("Cut")) << "the menu closes after a choice";
}

TEST_F(GuiDriverTest, DroppedFilesReachOneFrameInOrderWithTheMouseWhereTheyFell) {
  const auto tile = driver.item("tile 3");
  ASSERT_TRUE(tile);
  // The files are listed out of order to show that order is kept, not sorted.
  const std::vector<std::filesystem::path> files{"/pictures/b.png", "/pictures/a.png"};
  driver.drop_files(files, tile->centre());
  EXPECT_EQ(scene.log.dropped, files);
  EXPECT_EQ(scene.log.drop_frames, 1);
  EXPECT_EQ(scene.log.dropped_on, "tile 3");
}

TEST_F(GuiDriverTest, TheCloseRequestReachesTheFrameWhichDecides) {
  driver.request_close();
  EXPECT_EQ(scene.log.close_requests, 1);
  // allow_close is false, so the frame sees the request but declines it.
  EXPECT_FALSE(driver.last_answer().close);
  driver.run_frames(3);
  // Further frames do not see the request again, because the driver cleared it after one frame.
  EXPECT_EQ(scene.log.close_requests, 1) << "one request, one frame";
  scene.allow_close = true;
  driver.request_close();
  EXPECT_TRUE(driver.last_answer().close);
  EXPECT_EQ(driver.last_answer().redraw_after, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace korrimand::test
