// The inspector driven through Studio's real frame: every action kind made through its editor and
// saved, the written JSON read back from the file; values the compiler would refuse kept out of the
// document in its words; alternates, the colour picker, the chord recorder, live faces, running
// windows and "make icon".

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "picture/image.h"
#include "platform/files.h"
#include "profile/profile_rules.h"
#include "profile/profiles_folder.h"
#include "render/canvas.h"
#include "studio/gui_driver.h"
#include "studio/make_icon.h"
#include "studio/session.h"
#include "studio/studio_start.h"
#include "studio/studio_fixture.h"
#include "studio/studio_window.h"
#include "support/scratch_dir.h"
#include "support/whole_file.h"
#include "studio/stand_in_textures.h"

namespace korrimand::studio {
namespace {

using test::GuiDriver;
using test::ScratchDir;

// SetUp saves two profiles, opens Studio over them, drives Studio's own frame on a display 4000
// pixels tall and selects page 1 tile 1, so every test starts with that tile's inspector open.
class InspectorGui : public ::testing::Test {
 public:
  void SetUp() override {
    // A fatal failure here stops SetUp, and gtest then skips the test body.
    ASSERT_TRUE(save_profiles(profiles(), {edits_test::profile_labelled_by_place("default", 2), edits_test::profile_labelled_by_place("code", 1)}));
    app_ = open_studio(scratch_.path(), profiles());
    view_ = make_studio_view(test::stand_in_textures());
    // Tall enough that the longest editor stays on screen without scrolling.
    driver_.emplace([this](const platform::GuiEvents& events) { return studio_frame(app_, view_, events); },
                    ImVec2(1340, 4000));
    driver_->run_frames(2);
    ASSERT_TRUE(gui().click_item("page 1 tile 1"));
  }
  std::filesystem::path profiles() const { return scratch_.path() / "profiles"; }
  GuiDriver& gui() { return *driver_; }
  // Page 1 tile 1 of the first profile is the tile SetUp selected.
  TileSpec& tile() { return app_.profiles[0].pages[0][0]; }
  std::string status() const { return app_.status.text; }

  // Clicks a field, selects what it holds and types over it.
  void type_into(std::string_view label, std::string_view text) {
    ASSERT_TRUE(gui().click_item(label));
    // Ctrl+A selects all the field holds, so the typed text replaces it.
    gui().press("Ctrl+A");
    gui().type(text);
  }
  // Appends to what a field holds.
  void type_after(std::string_view label, std::string_view text) {
    ASSERT_TRUE(gui().click_item(label));
    gui().press("End");
    gui().type(text);
  }
  void choose(std::string_view chooser, std::string_view word) {
    ASSERT_TRUE(gui().click_item(chooser));
    // Each choice is labelled as the chooser's label, a colon and the word.
    ASSERT_TRUE(gui().click_item(fmt::format("{}: {}", chooser, word)));
  }
  // Saves with Ctrl+S once no field has the keyboard, and reads tile 1 of page 1 back from its file.
  nlohmann::ordered_json saved_tile() {
    // A click on empty space low in the tall display takes the keyboard from any field.
    gui().click(ImVec2(5, 3000));
    gui().press("Ctrl+S");
    auto text = platform::read_file(profile_file(profiles(), "default"), test::whole_file);
    EXPECT_TRUE(text);
    // If the file is missing, "{}" is parsed instead, and indexing it yields null. The comparison
    // then fails rather than the parse throwing.
    return nlohmann::ordered_json::parse(text.value_or("{}"))["pages"][0][0];
  }

  ScratchDir scratch_;
  StudioApp app_;
  StudioView view_;
  std::optional<GuiDriver> driver_;
};

struct KindCase {
  const char* name;
  std::function<void(InspectorGui&)> fill;
  // This names which of the tile's actions the case fills in, "tap" or "hold".
  const char* field;  // "tap" or "hold"
  const char* written;
};

class InspectorKinds : public InspectorGui, public ::testing::WithParamInterface<KindCase> {};

TEST_P(InspectorKinds, EachKindIsWrittenAsTheFileFormatHasIt) {
  const auto& kind = GetParam();
  kind.fill(*this);
  // An ordered_json dump keeps the file's key order, so this string comparison checks key order as
  // well as values.
  EXPECT_EQ(saved_tile()[kind.field].dump(), kind.written);
  EXPECT_EQ(status(), "saved 1 profile(s)");
}

const KindCase kind_cases[] = {
    {"key", [](InspectorGui& t) { t.choose("Tap kind", "key"); t.type_into("Tap Chord", "ctrl+shift+t"); }, "tap",
     R"({"type":"key","chord":"ctrl+shift+t"})"},
    {"text", [](InspectorGui& t) { t.choose("Tap kind", "text"); t.type_into("Tap Text", "hello"); }, "tap",
     R"({"type":"text","text":"hello"})"},
    {"media", [](InspectorGui& t) { t.choose("Tap kind", "media"); t.choose("Tap Key", "next"); }, "tap",
     R"({"type":"media","name":"next"})"},
    {"launch",
     [](InspectorGui& t) {
       t.choose("Tap kind", "launch");
       t.type_into("Tap Program", "notepad.exe");
       t.type_into("Tap Arguments", "notes.txt");
     },
     "tap", R"({"type":"launch","path":"notepad.exe","args":"notes.txt"})"},
    {"shell", [](InspectorGui& t) { t.choose("Tap kind", "shell"); t.type_into("Tap Command", "echo hi"); }, "tap",
     R"({"type":"shell","command":"echo hi"})"},
    {"http",
     [](InspectorGui& t) {
       t.choose("Tap kind", "http");
       t.choose("Tap Method", "PUT");
       t.type_after("Tap URL", "example.com/lamp");
       t.type_into("Tap Body", R"({"on":true})");
     },
     "tap", R"({"type":"http","url":"https://example.com/lamp","method":"PUT","body":"{\"on\":true}"})"},
    {"url", [](InspectorGui& t) { t.choose("Tap kind", "url"); t.type_after("Tap URL", "example.com"); }, "tap",
     R"({"type":"url","url":"https://example.com"})"},
    {"page", [](InspectorGui& t) { t.choose("Tap kind", "page"); t.choose("Tap To page", "page 2 of 2"); }, "tap",
     R"({"type":"goto_page","page":1})"},
    {"profile", [](InspectorGui& t) { t.choose("Tap kind", "profile"); t.choose("Tap To profile", "code"); }, "tap",
     R"({"type":"goto_profile","profile":1})"},
    {"pin", [](InspectorGui& t) { t.choose("Tap kind", "pin"); }, "tap", R"({"type":"pin_toggle"})"},
    {"timer",
     [](InspectorGui& t) {
       t.choose("Tap kind", "timer");
       t.type_into("Tap Timer", "tea");
       // 3 minutes and 30 seconds are written as secs 210, from 3 * 60 + 30.
       t.type_into("Tap minutes", "3");
       t.type_into("Tap seconds", "30");
       t.choose("Live", "timer");  // a timer the tile does not show is refused
     },
     "tap", R"({"type":"timer","action":"start_stop","name":"tea","secs":210})"},
    {"join", [](InspectorGui& t) { t.choose("Tap kind", "join"); }, "tap", R"({"type":"join_meeting"})"},
    {"oracle", [](InspectorGui& t) { t.choose("Tap kind", "oracle"); }, "tap", R"({"type":"oracle"})"},
    {"toggle",
     [](InspectorGui& t) {
       t.choose("Tap kind", "toggle");
       t.type_after("Tap Switch", "mute");
       t.choose("Tap on kind", "media");
       t.choose("Tap on Key", "mute");
     },
     "tap", R"({"type":"toggle","state":"toggle.mute","on":{"type":"media","name":"mute"},"off":{"type":"none"}})"},
    {"macro",
     [](InspectorGui& t) {
       t.choose("Tap kind", "macro");
       // Two clicks add two empty steps, numbered 1 and 2 in the labels below.
       ASSERT_TRUE(t.gui().click_item("Tap + step"));
       ASSERT_TRUE(t.gui().click_item("Tap + step"));
       t.choose("Tap step 1 kind", "key");
       t.type_into("Tap step 1 Chord", "ctrl+c");
       t.choose("Tap step 2 kind", "delay");
       t.type_into("Tap step 2 Wait", "250");
     },
     "tap", R"({"type":"sequence","steps":[{"type":"key","chord":"ctrl+c"},{"type":"delay","ms":250}]})"},
    {"extension",
     [](InspectorGui& t) {
       // The capability is registered before the chooser opens, so the list offers it.
       t.app_.registry.capabilities.push_back(Capability{.key = "acme.lamp.on", .title = "Lamp on"});
       t.choose("Tap kind", "extension");
       ASSERT_TRUE(t.gui().click_item("Tap choose capability"));
       ASSERT_TRUE(t.gui().click_item("Tap capability: acme.lamp.on"));
     },
     "tap", R"({"type":"extension","action":"acme.lamp.on"})"},
    {"repeat",
     [](InspectorGui& t) {
       t.choose("Tap kind", "key");  // only a chord can be held down
       t.type_into("Tap Chord", "a");
       t.choose("Hold kind", "repeat");
       t.type_into("Hold Every", "120");
     },
     "hold", R"({"type":"repeat","every":120})"},
};

// The case's name becomes the instance name, such as "key" or "http", in test output.
INSTANTIATE_TEST_SUITE_P(Kinds, InspectorKinds, ::testing::ValuesIn(kind_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(InspectorGui, AnEditIsOneUndoStepNamedForTheTile) {
  ASSERT_TRUE(gui().click_item("page 1 tile 5"));
  choose("Tap kind", "shell");
  // Tile 5 is index 4 of the page.
  EXPECT_EQ(app_.profiles[0].pages[0][4].tap.type, ActionType::shell);
  EXPECT_EQ(status(), "edited tile 5");
  ASSERT_EQ(app_.undo_stack.size(), 1u);
  EXPECT_TRUE(app_.unsaved);
  gui().press("Ctrl+Z");
  EXPECT_EQ(app_.profiles[0].pages[0][4].tap.type, ActionType::none);
  EXPECT_EQ(status(), "undid: edited tile 5");
  // Undoing the only edit returns the document to what was saved, so it is no longer unsaved.
  EXPECT_FALSE(app_.unsaved);
}

struct RefusalCase {
  const char* name;
  std::function<void(InspectorGui&)> setup;
  const char* field;
  const char* typed;
  const char* reason;
};

class InspectorRefusals : public InspectorGui, public ::testing::WithParamInterface<RefusalCase> {};

// A refused value stays in its field with the checker's words under it; the document keeps the old
// value, records nothing, and a good value later goes through.
TEST_P(InspectorRefusals, BadValuesStayOutOfTheDocument) {
  const auto& refusal = GetParam();
  if (refusal.setup) refusal.setup(*this);
  // The profiles and the undo stack are captured before typing, so the checks below can show that
  // the refusal changed neither.
  const auto before = app_.profiles;
  const auto steps = app_.undo_stack.size();
  type_into(refusal.field, refusal.typed);
  EXPECT_EQ(app_.profiles, before);
  EXPECT_EQ(app_.undo_stack.size(), steps);
  // The refusal is drawn under the field, labelled with the field's name followed by " refused".
  EXPECT_TRUE(gui().item(fmt::format("{} refused", refusal.field)));
  const auto refused = app_.inspector_state.refused.find(refusal.field);
  ASSERT_NE(refused, app_.inspector_state.refused.end());
  EXPECT_EQ(refused->second.reason, refusal.reason);
  // The refused text is kept as typed, so the field keeps showing it.
  EXPECT_EQ(refused->second.text, refusal.typed);
}

const RefusalCase refusal_cases[] = {
    {"colour", {}, "Colour", "#12345", "#12345 not a colour: colour #12345 must be #rgb or #rrggbb"},
    {"colour_digits", {}, "Colour", "#12g", "#12g not a colour: bad colour #12g"},
    {"delay",
     [](InspectorGui& t) {
       t.choose("Tap kind", "macro");
       ASSERT_TRUE(t.gui().click_item("Tap + step"));
       t.choose("Tap step 1 kind", "delay");
     },
     "Tap step 1 Wait", "999999", "a delay of 999999ms exceeds the 2550ms one step carries - use two"},
    {"repeat", [](InspectorGui& t) { t.choose("Hold kind", "repeat"); }, "Hold Every", "3",
     "tile P1T1 in profile default repeats every 3ms, which the card rounds to 0 - and 0 there means \"hold the key "
     "down and let the host set the rate\", not \"as fast as possible\". Ask for 10ms or more, or for 0 on purpose"},
    {"link", [](InspectorGui& t) { t.choose("Tap kind", "url"); }, "Tap URL", "http://example.com",
     "tile P1T1 in profile default opens http://example.com, but only https:// links are ever opened - see "
     "docs/tiles.md"},
    {"chord", [](InspectorGui& t) { t.choose("Tap kind", "key"); }, "Tap Chord", "ctrl+pgup", "unknown key pgup"},
    {"chord_keys", [](InspectorGui& t) { t.choose("Tap kind", "key"); }, "Tap Chord", "ctrl+a+b+c",
     "chord ctrl+a+b+c has more than two non-modifier keys"},
    {"switch", [](InspectorGui& t) { t.choose("Tap kind", "toggle"); }, "Tap Switch", "Toggle.mute",
     "tile P1T1 in profile default toggles Toggle.mute, which must start with toggle. - the prefix is what keeps a "
     "switch from shadowing a reading."},
    {"http_option", [](InspectorGui& t) { t.choose("Tap kind", "http"); }, "Tap URL", "-K/etc/passwd",
     "refusing to request -K/etc/passwd: curl would read it as an option"},
};

INSTANTIATE_TEST_SUITE_P(Refusals, InspectorRefusals, ::testing::ValuesIn(refusal_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(InspectorGui, ARefusedColourGivesWayToAGoodOne) {
  type_into("Colour", "#12345");
  // The refused colour leaves the tile's earlier colour in place.
  EXPECT_EQ(tile().bg, "#37477a");
  // Adding "6" makes "#123456", which is accepted and clears the refusal.
  gui().type("6");
  EXPECT_EQ(tile().bg, "#123456");
  EXPECT_FALSE(gui().item("Colour refused"));
  ASSERT_TRUE(gui().click_item("Colour preset #a81f4b"));
  EXPECT_EQ(tile().bg, "#a81f4b");
  EXPECT_EQ(status(), "edited tile 1");
}

TEST_F(InspectorGui, TheSquarePicksSaturationAndBrightness) {
  ASSERT_TRUE(gui().click_item("Colour picker"));
  const auto square = gui().item("Colour picker square");
  ASSERT_TRUE(square);
  // The square's top left is no saturation at full brightness: white.
  gui().click(ImVec2(square->min.x + 1, square->min.y + 1));
  const auto picked = parse_colour(tile().bg);
  ASSERT_TRUE(picked) << tile().bg;
  // A pixel in from the corner is a trace of saturation, nothing more.
  EXPECT_NEAR(picked->red, picked->blue, 4);
  EXPECT_NEAR(picked->green, picked->blue, 4);
  EXPECT_GT(picked->blue, 0xf0);
  EXPECT_EQ(status(), "edited tile 1");
}

TEST_F(InspectorGui, KindsDependOnWhereTheEditorIs) {
  ASSERT_TRUE(gui().click_item("Tap kind"));
  // A tap offers macro but neither repeat nor delay, a hold offers repeat, and a macro step offers
  // delay but neither macro nor toggle.
  EXPECT_FALSE(gui().item("Tap kind: repeat"));
  EXPECT_FALSE(gui().item("Tap kind: delay"));
  EXPECT_TRUE(gui().item("Tap kind: macro"));
  // A click on empty space closes the open chooser before the next one is opened.
  gui().click(ImVec2(5, 3000));
  ASSERT_TRUE(gui().click_item("Hold kind"));
  EXPECT_TRUE(gui().item("Hold kind: repeat"));
  gui().click(ImVec2(5, 3000));
  choose("Tap kind", "macro");
  ASSERT_TRUE(gui().click_item("Tap + step"));
  ASSERT_TRUE(gui().click_item("Tap step 1 kind"));
  EXPECT_TRUE(gui().item("Tap step 1 kind: delay"));
  EXPECT_FALSE(gui().item("Tap step 1 kind: macro"));
  EXPECT_FALSE(gui().item("Tap step 1 kind: toggle"));
}

TEST_F(InspectorGui, AMacroAtItsLimits) {
  ActionSpec macro{.type = ActionType::sequence};
  // Five steps of 1000 ms make 5000 ms. A sixth step of 10 ms makes 5010 ms, which draws the
  // warning.
  for (int step = 0; step < 5; ++step) macro.steps.push_back(ActionSpec{.type = ActionType::delay, .ms = 1000});
  tile().tap = macro;
  // The tile is edited directly, with no undo step, and two frames let the inspector redraw it.
  gui().run_frames(2);
  EXPECT_FALSE(gui().item("Tap waits too long")) << "5000 ms is the limit itself";
  choose("Tap kind", "macro");  // the same kind again changes nothing
  ASSERT_TRUE(gui().click_item("Tap + step"));
  choose("Tap step 6 kind", "delay");
  type_into("Tap step 6 Wait", "10");
  EXPECT_EQ(tile().tap.steps.size(), 6u);
  EXPECT_TRUE(gui().item("Tap waits too long"));

  while (tile().tap.steps.size() < 16) ASSERT_TRUE(gui().click_item("Tap + step"));
  const auto add = gui().item("Tap + step");
  ASSERT_TRUE(add);
  EXPECT_FALSE(add->enabled);
}

TEST_F(InspectorGui, AnAlternateWithATimeSpanAndItsOwnTap) {
  ASSERT_TRUE(gui().click_item("+ alternate"));
  choose("alt 1 when", "between");
  ASSERT_TRUE(gui().click_item("alt 1 has label"));
  type_into("alt 1 label", "late");
  ASSERT_TRUE(gui().click_item("alt 1 has tap"));
  choose("alt 1 tap kind", "shell");
  type_into("alt 1 tap Command", "sleep-now");
  EXPECT_TRUE(gui().item("alt 1 tap note"));
  // The time span is written with its default bounds because only the kind was chosen.
  EXPECT_EQ(saved_tile()["when"].dump(),
            R"([{"cond":{"type":"time_between","from":"09:00","to":"17:00"},"label":"late","tap":{"type":"shell","command":"sleep-now"}}])");
  ASSERT_TRUE(gui().click_item("alt 1 remove"));
  EXPECT_TRUE(tile().when.empty());
}

TEST_F(InspectorGui, AHandWrittenConditionIsKeptAsItIs) {
  // The condition is built by hand as all of "app is code" and "not title contains draft", a shape
  // the kind chooser cannot offer.
  Cond nested{.type = CondType::all};
  nested.conditions.push_back(Cond{.type = CondType::app_is, .app = "code"});
  Cond negated{.type = CondType::not_};
  negated.condition.edit() = Cond{.type = CondType::title_contains, .text = "draft"};
  nested.conditions.push_back(negated);
  tile().when.push_back(Variant{nested, std::string("code"), {}, {}});
  gui().run_frames(2);
  EXPECT_FALSE(gui().item("alt 1 when: app is")) << "no kind chooser for a hand-written condition";
  type_into("alt 1 label", "editing");
  ASSERT_EQ(tile().when.size(), 1u);
  // Editing the label leaves the hand-built condition exactly as it was.
  EXPECT_EQ(tile().when[0].cond, nested);
  EXPECT_EQ(tile().when[0].label, "editing");
}

TEST_F(InspectorGui, TheChordRecorderTakesTheNextKeyPress) {
  choose("Tap kind", "key");
  ASSERT_TRUE(gui().click_item("Tap Chord record"));
  EXPECT_EQ(app_.inspector_state.recording, "Tap Chord");
  // While recording, Ctrl+S becomes the chord "ctrl+s" instead of saving.
  gui().press("Ctrl+S");
  EXPECT_EQ(tile().tap.chord, "ctrl+s");
  EXPECT_FALSE(status().starts_with("saved ")) << "the recorder took Ctrl+S";
  EXPECT_FALSE(app_.inspector_state.recording);

  ASSERT_TRUE(gui().click_item("Tap Chord record"));
  gui().press("Ctrl+Shift+PageDown");
  EXPECT_EQ(tile().tap.chord, "ctrl+shift+pagedown");
  ASSERT_TRUE(gui().click_item("Tap Chord record"));
  gui().press("Escape");
  // Escape is recorded as the chord "esc" instead of cancelling the recorder.
  EXPECT_EQ(tile().tap.chord, "esc");

  ASSERT_TRUE(gui().click_item("Tap Chord record"));
  choose("Tap kind", "text");
  EXPECT_FALSE(app_.inspector_state.recording) << "the recorder let go with its field";
  // The undo reverts the kind change to text, leaving the earlier key kind.
  gui().press("Ctrl+Z");
  EXPECT_EQ(tile().tap.type, ActionType::key) << "shortcuts work again";
}

TEST_F(InspectorGui, AWidgetIsChosenFromTheRegistry) {
  RegisteredWidget cpu{"acme.monitor.cpu", "Monitor", {}};
  cpu.widget.title = "Processor";
  cpu.widget.source = "com.korrimand.system.cpu";
  app_.registry.widgets.push_back(cpu);
  choose("Live", "widget");
  ASSERT_TRUE(gui().click_item("Widget choose"));
  ASSERT_TRUE(gui().click_item("Widget: acme.monitor.cpu"));
  ASSERT_TRUE(tile().live);
  EXPECT_EQ(*tile().live, (LiveFace{LiveKind::widget, "acme.monitor.cpu"}));
  EXPECT_FALSE(gui().item("Widget unknown"));
  app_.registry.widgets.clear();
  gui().run_frames(2);
  // With the registry empty, the widget's key is kept on the tile and only flagged.
  EXPECT_TRUE(gui().item("Widget unknown")) << "an uninstalled widget is flagged and kept";
  EXPECT_EQ(tile().live->widget, "acme.monitor.cpu");
  choose("Live", "static");
  EXPECT_FALSE(tile().live);
}

TEST_F(InspectorGui, ARunningWindowsProgramJoinsTheProfile) {
  // The list of running programs comes from this function, so the test decides what is running.
  app_.inspector_state.running_programs = [] {
    return std::vector<ProgramWindow>{{"code", "main.rs - Korrimand"}, {"firefox", "News"}};
  };
  ASSERT_TRUE(gui().click_item("profile default"));
  ASSERT_TRUE(gui().click_item("+ a running window"));
  ASSERT_TRUE(gui().click_item("window firefox"));
  EXPECT_EQ(app_.profiles[0].match, std::vector<std::string>{"firefox"});
  EXPECT_EQ(status(), "default now follows firefox");
  ASSERT_EQ(app_.undo_stack.size(), 1u);
  ASSERT_TRUE(gui().click_item("+ a running window"));
  ASSERT_TRUE(gui().click_item("window firefox"));
  // A program already on the profile is not added again and records no undo step.
  EXPECT_EQ(status(), "firefox is already on this profile");
  EXPECT_EQ(app_.undo_stack.size(), 1u);
}

TEST_F(InspectorGui, AMissingPictureIsFlaggedAndKept) {
  // The icon names a file that was never written.
  tile().icon = "gone.png";
  gui().run_frames(2);
  EXPECT_TRUE(gui().item("Image not found"));
  ASSERT_TRUE(gui().click_item("Image clear"));
  EXPECT_EQ(tile().icon, "");
  EXPECT_FALSE(gui().item("Image not found"));
}

// What the file dialog answers "browse...": a file, a cancel, or no dialog at all.
struct BrowseCase {
  const char* name;
  const char* button;
  std::optional<std::string> chosen;  // a file name under the test's pictures folder; nothing: cancelled
  bool no_dialog;
  const char* status;  // how the status line begins; nothing: as it was
  const char* tile_icon;
  const char* backdrop;
};

class InspectorBrowse : public InspectorGui, public ::testing::WithParamInterface<BrowseCase> {
 protected:
  // Two files are written to a pictures folder, one a picture and one not. The stub then records
  // what Studio asked and answers as the case says: a failure for no dialog, an empty optional for
  // a cancel, or a path.
  void answer_dialog(const BrowseCase& the_case) {
    std::filesystem::create_directories(scratch_.path() / "pictures");
    ASSERT_TRUE(platform::replace_file(scratch_.path() / "pictures" / "cat.png", "a picture"));
    ASSERT_TRUE(platform::replace_file(scratch_.path() / "pictures" / "notes.txt", "not a picture"));
    app_.device_menu.choose_file = [this, the_case](std::string_view title, const platform::FileFilter& filter)
        -> Result<std::optional<std::filesystem::path>> {
      asked_ = fmt::format("{} | {} | {}", title, filter.name, fmt::join(filter.patterns, " "));
      if (the_case.no_dialog) return fail("no file chooser answered");
      if (!the_case.chosen) return std::nullopt;
      return scratch_.path() / "pictures" / *the_case.chosen;
    };
  }
  std::string asked_;
};

TEST_P(InspectorBrowse, TheChosenPictureIsCopiedNextToTheProfiles) {
  const auto& the_case = GetParam();
  answer_dialog(the_case);
  // The backdrop belongs to the profile, so the profile is selected first.
  if (std::string_view(the_case.button).starts_with("Backdrop")) {
    ASSERT_TRUE(gui().click_item("profile default"));
  }
  const auto steps = app_.undo_stack.size();
  const auto status_before = status();
  ASSERT_TRUE(gui().click_item(the_case.button));
  EXPECT_EQ(asked_, "Choose an image | Images (PNG, JPG, GIF, BMP, ICO) | *.png *.jpg *.jpeg *.gif *.bmp *.ico");
  if (the_case.no_dialog) {
    // Studio's own path field asks instead.
    ASSERT_TRUE(gui().click_item("file path"));
    gui().type(utf8_of(scratch_.path() / "pictures" / "cat.png"));
    ASSERT_TRUE(gui().click_item("Open"));
  }
  if (the_case.status) {
    EXPECT_TRUE(status().starts_with(the_case.status)) << status();
  } else {
    EXPECT_EQ(status(), status_before);
  }
  EXPECT_EQ(tile().icon, the_case.tile_icon);
  EXPECT_EQ(app_.profiles[0].screen ? app_.profiles[0].screen->image : "", the_case.backdrop);
  // A change is expected only when the tile icon or the backdrop ends up named, so cancelled and
  // failed cases must add no undo step.
  const bool changed = *the_case.tile_icon != '\0' || *the_case.backdrop != '\0';
  EXPECT_EQ(app_.undo_stack.size(), steps + (changed ? 1 : 0)) << "one undo step, or none";
  if (changed) {
    // The chosen picture is copied into the profiles folder under its own name.
    EXPECT_EQ(platform::read_file(profiles() / "cat.png", test::whole_file).value_or(""), "a picture");
    gui().press("Ctrl+Z");
    EXPECT_EQ(tile().icon, "");
    // Undo removes both the icon and the backdrop's screen entry.
    EXPECT_FALSE(app_.profiles[0].screen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InspectorBrowse,
    ::testing::Values(
        BrowseCase{"tile_picture", "Image browse", "cat.png", false, "tile 1 <- cat.png", "cat.png", ""},
        BrowseCase{"backdrop_picture", "Backdrop image browse", "cat.png", false, "backdrop <- cat.png", "", "cat.png"},
        BrowseCase{"typed_when_no_dialog", "Image browse", std::nullopt, true, "tile 1 <- cat.png", "cat.png", ""},
        BrowseCase{"cancelled", "Image browse", std::nullopt, false, nullptr, "", ""},
        BrowseCase{"not_a_picture", "Image browse", "notes.txt", false,
                   "browse failed: notes.txt: not an image this renderer decodes", "", ""},
        BrowseCase{"gone_before_reading", "Backdrop image browse", "gone.png", false, "browse failed: reading ", "", ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(InspectorGui, TheBackdropColourAndTint) {
  ASSERT_TRUE(gui().click_item("profile default"));
  ASSERT_TRUE(gui().click_item("Backdrop colour preset #0b1a14"));
  ASSERT_TRUE(app_.profiles[0].screen);
  EXPECT_EQ(app_.profiles[0].screen->color, "#0b1a14");
  EXPECT_EQ(status(), "edited profile default");
  gui().press("Ctrl+Z");
  EXPECT_FALSE(app_.profiles[0].screen) << "undo takes the backdrop away again";
}

TEST_F(InspectorGui, MakeIconBakesALabelIntoAPicture) {
  type_into("Label", "Caf\xc3\xa9");
  // The label is not plain ASCII, so the inspector warns.
  EXPECT_TRUE(gui().item("Label ascii warning"));
  gui().click(ImVec2(5, 3000));
  ASSERT_TRUE(gui().click_item("make icon"));
  // The expected file name comes from the label and white ink.
  const auto name = caption_file_name("Caf\xc3\xa9", Rgb{255, 255, 255});
  EXPECT_EQ(tile().icon, name);
  EXPECT_EQ(tile().label, "");
  EXPECT_EQ(status(), fmt::format("tile 1 <- {} - the label is in the picture now", name));
  auto bytes = platform::read_file(profiles() / name, test::whole_file);
  ASSERT_TRUE(bytes);
  const auto picture = decode_image(*bytes);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 80);
  EXPECT_EQ(picture->height, 64);
  int inked = 0;
  // Alpha is every fourth byte, starting at index 3. More than 40 pixels above 128 shows the
  // caption was drawn.
  for (std::size_t at = 3; at < picture->rgba.size(); at += 4) inked += picture->rgba[at] > 128 ? 1 : 0;
  EXPECT_GT(inked, 40) << "the caption is drawn";
  // Every pixel with any alpha must have a red channel of 255.
  for (std::size_t at = 0; at < picture->rgba.size(); at += 4) {
    if (picture->rgba[at + 3] > 0) {
      ASSERT_EQ(picture->rgba[at], 255) << "ink in the label colour";
    }
  }
  gui().press("Ctrl+Z");
  // Undo brings the label back along with removing the icon.
  EXPECT_EQ(tile().label, "Caf\xc3\xa9");
  EXPECT_EQ(status(), "undid: made an icon from a label");
}

// What the user typed is what the profile keeps, characters past U+FFFF too: typed, then edited
// again where it stands (the field reads it back in), saved and read by a new Studio byte for
// byte. The panel's font lacks them, so the label warns and offers make icon.
TEST_F(InspectorGui, ALabelKeepsEveryCharacterTypedThroughSaveAndLoad) {
  const std::string typed = "Go \U0001F600 \u65e5\u672c";
  type_into("Label", typed);
  type_after("Label", " \U0001F44D");
  const std::string expected = typed + " \U0001F44D";
  EXPECT_EQ(tile().label, expected);
  EXPECT_TRUE(gui().item("Label ascii warning"));
  EXPECT_TRUE(gui().item("make icon"));
  EXPECT_EQ(saved_tile()["label"], expected);
  // A second Studio opened on the same folders reads the saved file, not the first Studio's
  // memory.
  const auto reopened = open_studio(scratch_.path(), profiles());
  ASSERT_FALSE(reopened.profiles.empty());
  EXPECT_EQ(reopened.profiles[0].pages[0][0].label, expected);
}

TEST_F(InspectorGui, MakeIconRefusesALabelOfWhitespace) {
  tile().label = "\t ";
  gui().run_frames(2);
  ASSERT_TRUE(gui().click_item("make icon"));
  EXPECT_EQ(status(), "make icon failed: the label is only whitespace, so there is nothing to draw");
  // A refused make icon records no undo step.
  EXPECT_TRUE(app_.undo_stack.empty());
}

TEST(CaptionFile, TheNameHashesTheLabelAndItsColour) {
  // FNV-1a over "a" then 0 0 0, worked by hand from the offset basis and prime.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // The hash runs over the label's bytes and then the colour's three bytes, each one XORed in and
  // then multiplied by the prime.
  for (const std::uint8_t byte : {std::uint8_t{'a'}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}}) {
    hash = (hash ^ byte) * 0x100000001b3ULL;
  }
  // The expected name is "icons/text-" followed by the hash as 16 lower-case hex digits.
  EXPECT_EQ(caption_file_name("a", Rgb{0, 0, 0}), fmt::format("icons/text-{:016x}.png", hash));
  EXPECT_EQ(caption_file_name("a", Rgb{0, 0, 0}), caption_file_name("a", Rgb{0, 0, 0}));
  // The same label in another colour gives another file name.
  EXPECT_NE(caption_file_name("a", Rgb{0, 0, 0}), caption_file_name("a", Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace korrimand::studio
