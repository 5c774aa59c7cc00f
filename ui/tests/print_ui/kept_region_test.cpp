// The print dialog's settings region shown again from a quiet frame: the frame it gives is the
// frame drawing it would give, and anything it is drawn from, or any input, draws it afresh.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/print_ui/kept_region.h"
#include "folvex/ui/print_ui/print_ui.h"

namespace {

namespace w = folvex_platform::window;
namespace theme = folvex_ui::theme;
namespace print_ui = folvex_ui::print_ui;

// What a frame put on the screen and offered the automation channel.
struct Shown {
  std::vector<float> vertices;  // every list's positions, texture coordinates and colours
  std::vector<std::uint64_t> textures;
  std::vector<std::string> widgets;  // label, id and rectangle of each
  bool operator==(const Shown&) const = default;
};

void expect_same(const Shown& a, const Shown& b, const std::string& what) {
  EXPECT_EQ(a.widgets, b.widgets) << what;
  EXPECT_EQ(a.textures, b.textures) << what;
  ASSERT_EQ(a.vertices.size(), b.vertices.size()) << what;
  for (std::size_t k = 0; k < a.vertices.size(); ++k)
    if (a.vertices[k] != b.vertices[k]) {
      ADD_FAILURE() << what << ": corner " << k / 9 << ", value " << k % 9 << " is "
                    << a.vertices[k] << " instead of " << b.vertices[k];
      return;
    }
}

class KeptPrintRegion : public ::testing::Test {
 public:
  void SetUp() override {
    ImGui::SetCurrentContext(gui.gui());
    w::Frame& f = gui.begin_frame();
    theme::install_fonts(f, theme::installed_font_definitions());
    gui.end_frame();
    theme::apply(false);
    for (int i = 0; i < 5; ++i) {
      pages.sizes.emplace_back(612, 792);
      pages.labels.push_back(std::to_string(i + 1));
    }
    draft.layout_kind = 2;
    draft.pages_per_sheet = 4;
    images[0] = 41;
  }

  // One frame with the dialog open, the region kept by `keep` when given.
  Shown frame(print_ui::KeptRegion* keep) {
    w::Frame& f = gui.begin_frame();
    if (!ImGui::IsPopupOpen("Print")) ImGui::OpenPopup("Print");
    ImGui::SetNextWindowPos(ImVec2(20, 20));
    ImGui::SetNextWindowSize(ImVec2(1100, 820));
    if (ImGui::BeginPopupModal("Print", nullptr, ImGuiWindowFlags_NoTitleBar)) {
      const print_ui::Laid& laid = memo.get(draft, key, pages);
      const print_ui::PageImage image = [this](std::size_t page) -> std::optional<std::uintptr_t> {
        ++asked;
        const auto it = images.find(page);
        if (it == images.end()) return std::nullopt;
        return it->second;
      };
      print_ui::body(f, draft, theme::Tokens::get(), pages.sizes, pages.sizes.size(), laid, image,
                     keep);
      ImGui::EndPopup();
    }
    Shown shown;
    for (const w::WidgetNode& node : f.tree().nodes())
      shown.widgets.push_back(node.label + "#" + std::to_string(node.id) + "@" +
                              std::to_string(node.rect.min.x) + "," +
                              std::to_string(node.rect.min.y) + "," +
                              std::to_string(node.rect.max.x) + "," +
                              std::to_string(node.rect.max.y));
    gui.end_frame();
    const ImDrawData* data = ImGui::GetDrawData();
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      // Each triangle's corners in order, so that commands split or joined differently still
      // compare by what they draw.
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
          const ImDrawVert& v =
              list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
          shown.vertices.insert(shown.vertices.end(),
                                {v.pos.x, v.pos.y, v.uv.x, v.uv.y, static_cast<float>(v.col),
                                 cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w});
          shown.textures.push_back(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
        }
      }
    }
    return shown;
  }

  w::HeadlessGui gui{{1200, 900}};
  print_ui::PrintDraft draft;
  print_ui::LayoutMemo memo;
  print_ui::LayoutMemo::Pages pages;
  print_ui::LayoutMemo::PagesKey key{1, 1, 5, nullptr};
  print_ui::KeptRegion kept;
  std::map<std::size_t, std::uintptr_t> images;
  int asked = 0;
};

// The dialog appears (its first item is chosen for the keyboard) and its dimming fades in, a
// tenth a frame.
constexpr int settling_frames = 12;

TEST_F(KeptPrintRegion, QuietFramesShowWhatDrawingGives) {
  for (int i = 0; i < settling_frames; ++i) frame(nullptr);
  const Shown drawn = frame(nullptr);
  frame(&kept);
  ASSERT_TRUE(kept.holds());
  for (int i = 0; i < 3; ++i) {
    asked = 0;
    expect_same(frame(&kept), drawn, "quiet frame " + std::to_string(i));
    EXPECT_EQ(kept.shown(), static_cast<std::uint64_t>(i + 1));
    // The page images shown are asked for again, so that the view keeps them.
    EXPECT_GT(asked, 0);
  }
}

struct Change {
  const char* what;
  std::function<void(KeptPrintRegion&)> make;
};

class KeptPrintRegionChanges : public KeptPrintRegion,
                               public ::testing::WithParamInterface<Change> {};

// After each change, the region is drawn again, and what it shows is what a region never kept
// shows in the same state.
TEST_P(KeptPrintRegionChanges, AChangeDrawsTheRegionAgain) {
  for (int i = 0; i < settling_frames; ++i) frame(nullptr);
  frame(&kept);
  frame(&kept);
  ASSERT_EQ(kept.shown(), 1u);
  GetParam().make(*this);
  const Shown changed = frame(&kept);
  EXPECT_EQ(kept.shown(), 1u) << GetParam().what;
  // Settled: a frame drawn without keeping equals it (the pointer's move has been taken).
  expect_same(frame(nullptr), changed, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(
    Print, KeptPrintRegionChanges,
    ::testing::Values(
        Change{"copies", [](KeptPrintRegion& t) { t.draft.copies = 3; }},
        Change{"layout", [](KeptPrintRegion& t) { t.draft.pages_per_sheet = 2; }},
        Change{"a page image arrives", [](KeptPrintRegion& t) { t.images[1] = 42; }},
        Change{"new pages", [](KeptPrintRegion& t) {
                 t.pages.labels[0] = "i";
                 t.key = {1, 2, 5, nullptr};
               }},
        Change{"theme", [](KeptPrintRegion&) { theme::apply(true); }},
        Change{"pointer", [](KeptPrintRegion& t) {
                 w::InputEvent move;
                 move.kind = w::InputEvent::Kind::PointerMoved;
                 move.pos = {5, 5};
                 t.gui.inject(move);
               }}),
    [](const ::testing::TestParamInfo<Change>& info) {
      std::string name;
      for (const char c : std::string(info.param.what))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      return name;
    });

}  // namespace
