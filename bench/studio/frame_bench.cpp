// One Studio frame's CPU time on a large document (16 profiles x 32 pages x 12 tiles), the whole
// window described as the real window describes it, without the GPU: the draw data is built and
// dropped. The faces are drawn once before the timing, as a window keeps them between frames.
// And the time from opening the starter profiles to the first frame drawn in a real window on an
// Xvfb of the benchmark's own (Mesa's software OpenGL).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <fmt/format.h>

#include "platform/gui_window.h"
#include "profile/profiles_folder.h"
#include "profile/starters.h"
#include "studio/studio_start.h"
#include "studio/studio_window.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "support/x_display_posix.h"
#include "bench_once.h"

namespace korrimand::studio {
namespace {

std::vector<Profile> large_document() {
  std::vector<Profile> profiles;
  for (int profile = 0; profile < 16; ++profile) {
    Profile next;
    next.name = profile == 0 ? "default" : fmt::format("p{}", profile);
    for (int page = 0; page < 32; ++page) {
      next.pages.emplace_back(12);
      for (int tile = 0; tile < 12; ++tile) next.pages.back()[tile].label = fmt::format("T{}.{}", page + 1, tile + 1);
    }
    profiles.push_back(std::move(next));
  }
  return profiles;
}

void run_frame(StudioApp& app, StudioView& view) {
  ImGui::GetIO().DeltaTime = 1.0F / 60;
  ImGui::NewFrame();
  (void)studio_frame(app, view, {});
  ImGui::Render();
}

void StudioFrameOnALargeDocument(benchmark::State& state) {
  test::ScratchDir scratch;
  if (!save_profiles(scratch.path() / "profiles", large_document())) {
    state.SkipWithError("cannot write the document");
    return;
  }
  auto* context = ImGui::CreateContext();
  auto& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1340, 820);
  io.IniFilename = nullptr;
  // Keyboard navigation is on in Studio's style, and ImGui then wants every key mapped, as a window
  // backend maps them; no key is ever pressed here.
  for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
  setup_studio_style(1);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

  auto app = open_studio(scratch.path(), scratch.path() / "profiles");
  int textures = 0;
  auto view = make_studio_view(TextureMaker{[&](int, int, std::span<const std::uint8_t>) -> void* {
                                              return reinterpret_cast<void*>(static_cast<std::uintptr_t>(++textures));
                                            },
                                            [](void*) {}});
  for (int warm = 0; warm < 3; ++warm) run_frame(app, view);
  for (auto _ : state) run_frame(app, view);
  state.counters["faces"] = static_cast<double>(textures);
  app.job.reset();
  ImGui::DestroyContext(context);
}
BENCHMARK(StudioFrameOnALargeDocument)->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(3));

// Reading the profiles, opening the window (GL context, fonts, ImGui) and drawing the first frame
// with every face; the process's own start is bench/startup's.
void StudioStartToFirstFrame(benchmark::State& state) {
  test::VirtualDisplay screen;
  if (screen.name().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  test::ScopedVariable display("DISPLAY", screen.name());
  test::ScratchDir scratch;
  const auto profiles = scratch.path() / "profiles";
  if (!init_starter_profiles(profiles, false)) {
    state.SkipWithError("cannot write the starter profiles");
    return;
  }
  for (auto _ : state) {
    auto app = open_studio(scratch.path(), profiles);
    auto view = make_studio_view(TextureMaker{platform::create_gui_texture, platform::destroy_gui_texture});
    auto ran = platform::run_gui_window({"Korrimand Studio", 1340, 820, 940, 640, {}}, setup_studio_style,
                                        [&](const platform::GuiEvents& events) {
                                          auto answer = studio_frame(app, view, events);
                                          answer.close = true;
                                          return answer;
                                        });
    view.faces.faces.clear();
    view.library_faces.clear();
    app.job.reset();
    if (!ran) {
      state.SkipWithError(ran.error().render().c_str());
      return;
    }
  }
}
BENCHMARK(StudioStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));

}  // namespace
}  // namespace korrimand::studio
