// The application's icons: the compiled-in set, the texture cache and the themed button.
#include "folvex/ui/look/icons.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "folvex/platform/mupdf_svg.h"
#include "folvex/platform/window.h"
#include "look/assets.h"
#include "look/icon_atlas.h"

namespace folvex_ui::icons {
namespace {

namespace w = folvex_platform::window;

// Set by the constructor of ImageLoaders and cleared by its destructor. While it is null, the free
// functions below draw nothing and return 0 or false.
ImageLoaders* current_loaders = nullptr;  // UI thread only

// Rounds a coordinate in points to the nearest whole pixel and gives it back in points: 10.3 at
// 1.5 pixels per point is 15.45, rounded to 15, which is 10.0.
float snap(float v, float ppp) {
  return static_cast<float>(std::round(static_cast<double>(v) * ppp) / ppp);
}

// Lets the toolkit's icon button draw through icons::paint. It holds only a view of the name, so
// the name's text must last until the button has been shown.
class Painter final : public quarn_ui::buttons::IconPainter {
 public:
  Painter(std::string_view name, float size) : name_(name), size_(size) {}
  void paint(Frame& frame, Rect rect, quarn_ui::Rgba color) override {
    icons::paint(frame, rect, name_, color, size_);
  }

 private:
  std::string_view name_;
  float size_;
};

}  // namespace

// Built once, at the first call. The icons are made white because paint multiplies the texture by
// the wanted colour: one picture then serves all themes and button states.
const quarn_ui::icons::SvgIconSet& white_icons() {
  static const quarn_ui::icons::SvgIconSet set = [] {
    std::vector<quarn_ui::icons::NamedSvg> list;
    for (const assets::Asset& a : assets::icons()) list.push_back({a.name, a.bytes()});
    return quarn_ui::icons::SvgIconSet(list, {"#ffffff", "1.75"}, std::string(uri_prefix),
                                       std::string(fallback_icon));
  }();
  return set;
}

std::span<const std::string_view> names() {
  static const std::vector<std::string_view> list = [] {
    std::vector<std::string_view> out;
    for (const assets::Asset& a : assets::icons()) out.push_back(a.name);
    return out;
  }();
  return list;
}

// What the loaders keep between frames. Apart from what is in Ahead, which its mutex guards, it is
// used without a lock and belongs to the UI thread.
struct ImageLoaders::State {
  explicit State(w::Textures& t) : textures(t) {}
  w::Textures& textures;
  folvex_platform::mupdf::SvgRasterizer rasterizer;
  struct Key {
    std::string name;
    int side;
  };
  // Looks an icon up without building a std::string, which paint would otherwise do for each icon
  // in each frame.
  struct KeyView {
    std::string_view name;
    int side;
  };
  // The maps accept a KeyView in find and contains only because both Hash and Eq declare
  // is_transparent. Both key types must hash alike, so the Key overload goes through the view.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const {
      return std::hash<std::string_view>{}(k.name) * 31 + static_cast<std::size_t>(k.side);
    }
    std::size_t operator()(const Key& k) const { return (*this)(KeyView{k.name, k.side}); }
  };
  struct Eq {
    using is_transparent = void;
    static KeyView view(const Key& k) { return {k.name, k.side}; }
    static KeyView view(const KeyView& k) { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return view(a).name == view(b).name && view(a).side == view(b).side;
    }
  };
  // Textures that fill a whole picture, by key and side. This map owns them, and the destructor of
  // ImageLoaders frees them; an id of 0 marks a picture that could not be made.
  std::unordered_map<Key, std::uint64_t, Hash, Eq> cache;
  // The icons drawn by paint, in the shared atlas; a texture of its own for one too large.
  IconAtlas atlas{textures};
  // Where paint finds its icons. The slots own nothing: their textures belong to the atlas or to
  // the cache.
  std::unordered_map<Key, AtlasSlot, Hash, Eq> placed;
  // Counts the attempts made through rasterise, failed ones included; the work of the threads
  // started ahead is not in it.
  std::size_t rasterised = 0;
  // Icons rasterised ahead: the thread's finished pictures (none for one that failed), taken
  // by the UI thread; `stop` ends the thread early when the loaders go.
  struct Ahead {
    std::mutex mutex;
    std::vector<std::pair<Key, std::optional<w::Image>>> done;
    bool stop = false;
  };
  // Shared with the threads, which capture this pointer and nothing else of the state.
  std::shared_ptr<Ahead> ahead = std::make_shared<Ahead>();
  std::unordered_map<Key, bool, Hash, Eq> asked;  // asked for ahead, and not placed yet
  std::vector<std::thread> threads;

  // The picture made ahead for an icon, taken out of the finished ones.
  std::optional<std::optional<w::Image>> take_ahead(KeyView key) {
    // Spares the lock in the usual case, when nothing asked for ahead is still waiting.
    if (asked.empty()) return std::nullopt;
    std::lock_guard lock(ahead->mutex);
    const auto at = std::ranges::find_if(ahead->done, [&](const auto& d) { return Eq{}(d.first, key); });
    // The outer optional is empty when no picture is ready, and the caller then rasterises the
    // icon itself. An inner empty one means that the thread tried and failed, so trying again
    // would be useless.
    if (at == ahead->done.end()) return std::nullopt;
    std::optional<w::Image> image = std::move(at->second);
    ahead->done.erase(at);
    return image;
  }

  // An icon's picture (none when it could not be made) into the atlas, remembered.
  AtlasSlot place(std::string_view name, int side, const std::optional<w::Image>& image) {
    AtlasSlot slot;
    if (image) {
      if (auto in_atlas = atlas.add(*image)) {
        slot = *in_atlas;
      } else {
        // A page that cannot be made leaves the icon a texture of its own, freed with the rest.
        slot.texture = textures.create(*image);
        cache.emplace(Key{std::string(name), side}, slot.texture);
      }
    }
    // A failure is remembered too, so that a broken icon is not rasterised every frame.
    placed.emplace(Key{std::string(name), side}, slot);
    // However the icon got its place, it no longer counts as waiting; place_ahead reports true for
    // as long as this map has entries.
    if (const auto was = asked.find(KeyView{name, side}); was != asked.end()) asked.erase(was);
    return slot;
  }

  std::optional<w::Image> rasterise(std::string_view svg, int side) {
    auto picture = rasterizer.rasterize(
        {reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()}, side, side);
    ++rasterised;
    if (!picture) return std::nullopt;
    return w::Image{picture->width, picture->height, std::move(picture->rgba)};
  }
};

ImageLoaders::ImageLoaders(w::Textures& textures)
    : state_(std::make_unique<State>(textures)) {
  // With several loaders alive, the newest one serves the free functions.
  current_loaders = this;
}

// The textures object must still be alive here, and also just after, when the state goes and the
// atlas removes its pages.
ImageLoaders::~ImageLoaders() {
  {
    // The lock is released before the joins below: a thread waiting for this mutex could otherwise
    // never finish, and the join would wait forever.
    std::lock_guard lock(state_->ahead->mutex);
    state_->ahead->stop = true;
  }
  // A thread rasterises a screen's few icons: what it is on is finished, the rest left.
  for (auto& thread : state_->threads)
    if (thread.joinable()) thread.join();
  for (auto& [key, id] : state_->cache) {
    if (id) state_->textures.remove(id);
  }
  if (current_loaders == this) current_loaders = nullptr;
}

std::size_t ImageLoaders::rasterised() const { return state_->rasterised; }

std::uint64_t ImageLoaders::texture(std::string_view name, int side) {
  auto it = state_->cache.find(State::KeyView{name, side});
  if (it != state_->cache.end()) return it->second;
  const quarn_ui::icons::ImageSource source = white_icons().source(name);
  return picture(name, *source.bytes, side);
}

// The text is not part of the cache key: a later call with the same key and side but another text
// gets the first picture's texture.
std::uint64_t ImageLoaders::picture(std::string_view key, std::string_view text, int side) {
  auto it = state_->cache.find(State::KeyView{key, side});
  if (it != state_->cache.end()) return it->second;
  std::uint64_t id = 0;
  if (const auto image = state_->rasterise(text, side)) id = state_->textures.create(*image);
  // A failure is remembered too, so that a broken icon is not rasterised every frame.
  state_->cache.emplace(State::Key{std::string(key), side}, id);
  return id;
}

// Finds an icon's place, making it on first use in this order: a place already known, a texture of
// its own when too large, a picture finished ahead, and last rasterising it now, within the frame.
AtlasSlot ImageLoaders::placed(std::string_view name, int side) {
  auto it = state_->placed.find(State::KeyView{name, side});
  if (it != state_->placed.end()) return it->second;
  if (side > max_atlas_icon) {
    const AtlasSlot slot{texture(name, side)};
    // Remembering the slot here as well lets later frames stop at the first lookup.
    state_->placed.emplace(State::Key{std::string(name), side}, slot);
    return slot;
  }
  auto ahead = state_->take_ahead({name, side});
  return state_->place(name, side,
                       ahead ? std::move(*ahead)
                             : state_->rasterise(*white_icons().source(name).bytes, side));
}

// Starts one thread for the icons neither placed nor asked for yet. The thread only makes
// pictures; textures are created later on the UI thread, by placed or place_ahead.
void ImageLoaders::rasterise_ahead(const std::vector<std::pair<std::string_view, int>>& icons) {
  std::vector<std::pair<State::Key, quarn_ui::icons::SvgBytes>> wanted;
  for (const auto& [asked_name, side] : icons) {
    // The same substitution as in paint, so that both use the same key. An unknown name would
    // otherwise be prepared under a key that is never looked up.
    const std::string_view name = white_icons().contains(asked_name) ? asked_name : fallback_icon;
    if (side < 1 || side > max_atlas_icon) continue;
    const State::KeyView key{name, side};
    // The entry is added to asked within this loop, so a duplicate in the same list is skipped
    // too.
    if (state_->placed.contains(key) || state_->asked.contains(key)) continue;
    state_->asked.emplace(State::Key{std::string(name), side}, true);
    wanted.emplace_back(State::Key{std::string(name), side}, white_icons().source(name).bytes);
  }
  if (wanted.empty()) return;
  try {
    state_->threads.emplace_back([ahead = state_->ahead, wanted = std::move(wanted)] {
      // An exception that leaves a thread's function ends the program, so none may pass this
      // point.
      try {
        // The thread has a rasterizer of its own; the one in State stays with the UI thread.
        folvex_platform::mupdf::SvgRasterizer rasterizer;
        for (const auto& [key, svg] : wanted) {
          {
            // Looked at before each icon, and not held while rasterising, so the UI thread waits
            // for a list operation at most.
            std::lock_guard lock(ahead->mutex);
            if (ahead->stop) return;
          }
          std::optional<w::Image> image;
          if (auto picture = rasterizer.rasterize(
                  {reinterpret_cast<const std::uint8_t*>(svg->data()), svg->size()}, key.side,
                  key.side))
            image = w::Image{picture->width, picture->height, std::move(picture->rgba)};
          std::lock_guard lock(ahead->mutex);
          // A failed picture is handed over as well, as an empty optional; its icon would
          // otherwise stay in asked until it was drawn.
          ahead->done.emplace_back(key, std::move(image));
        }
      } catch (...) {
        // What was not made is rasterised when first drawn, as without this thread.
      }
    });
  } catch (const std::exception&) {
    // No thread: the icons are rasterised when first drawn.
  }
}

// Moves at most the given number of finished pictures into the atlas, which spreads the texture
// uploads over several frames. The result is true while icons asked for are still not placed, so
// the caller knows to come back.
bool ImageLoaders::place_ahead(std::size_t most) {
  if (state_->asked.empty()) return false;
  std::vector<std::pair<State::Key, std::optional<w::Image>>> finished;
  {
    std::lock_guard lock(state_->ahead->mutex);
    auto& done = state_->ahead->done;
    // With 10 pictures done and a limit of 4, the first 4 are taken and 6 stay for the next calls.
    const auto end = done.begin() + static_cast<std::ptrdiff_t>(std::min(most, done.size()));
    std::move(done.begin(), end, std::back_inserter(finished));
    done.erase(done.begin(), end);
  }
  // The uploads run after the lock is released, so they do not hold up the thread. An icon drawn
  // in the meantime was placed by paint, and its late picture is dropped.
  for (auto& [key, image] : finished)
    if (!state_->placed.contains(State::KeyView{key.name, key.side}))
      state_->place(key.name, key.side, std::move(image));
  return !state_->asked.empty();
}

// Made pictures share the cache under a side no rasterised one has.
constexpr int made_side = -1;

// Calls make once per address at most. An empty picture or a failed texture is remembered as 0 and
// not tried again, so make must be ready to give its final picture at the first call.
std::uint64_t ImageLoaders::made(std::string_view address,
                                 const std::function<w::Image()>& make) {
  auto it = state_->cache.find(State::KeyView{address, made_side});
  if (it != state_->cache.end()) return it->second;
  const w::Image image = make();
  const std::uint64_t id =
      image.width > 0 && image.height > 0 ? state_->textures.create(image) : 0;
  state_->cache.emplace(State::Key{std::string(address), made_side}, id);
  return id;
}

std::uint64_t made_texture(std::string_view address, const std::function<w::Image()>& make) {
  return current_loaders ? current_loaders->made(address, make) : 0;
}

Rect snapped_square(Rect rect, float size, float ppp) {
  // Written as a negated comparison so that NaN is caught as well as zero and negative densities.
  if (!(ppp > 0) || !std::isfinite(ppp)) ppp = 1;
  const w::Vec2 c = rect.center();
  const float h = size / 2;
  return {{snap(c.x - h, ppp), snap(c.y - h, ppp)}, {snap(c.x + h, ppp), snap(c.y + h, ppp)}};
}

void paint(Frame&, Rect rect, std::string_view name, theme::Color color, float size) {
  if (!(size > 0) || !std::isfinite(size) || current_loaders == nullptr) return;
  if (!white_icons().contains(name)) name = fallback_icon;
  const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
  const Rect square = snapped_square(rect, size, ppp);
  // Taken from the snapped square and not from size, so that the picture has one texel for each
  // pixel it covers and is not blurred by scaling.
  const int side = static_cast<int>(std::lround(square.width() * (ppp > 0 ? ppp : 1)));
  if (side < 1 || side > folvex_platform::mupdf::max_svg_side) return;
  const AtlasSlot slot = current_loaders->placed(name, side);
  // An icon that could not be made has texture 0 and is left out.
  if (!slot.texture) return;
  ImGui::GetWindowDrawList()->AddImage(
      reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(slot.texture)),
      ImVec2(square.min.x, square.min.y), ImVec2(square.max.x, square.max.y),
      ImVec2(slot.u0, slot.v0), ImVec2(slot.u1, slot.v1), quarn_ui::packed_straight(color));
}

// Turns sizes in points into the pixel sides that paint will ask for, and has them made ahead. It
// must use the same density as paint, or the pictures are made for keys nobody looks up.
void rasterise_ahead(std::span<const std::pair<std::string_view, float>> icons) {
  if (current_loaders == nullptr) return;
  // ImGui::GetIO needs a current context; without one a density of 1 is assumed.
  const float ppp = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  const double density = ppp > 0 && std::isfinite(ppp) ? ppp : 1.0;
  std::vector<std::pair<std::string_view, int>> sides;
  for (const auto& [name, size] : icons) {
    // A snapped square is as wide as its size in pixels, or a pixel either way of it when that
    // is not whole.
    const double pixels = static_cast<double>(size) * density;
    sides.emplace_back(name, static_cast<int>(std::floor(pixels)));
    // Size 14 at density 1.25 is 17.5 pixels, so both 17 and 18 are asked for; size 16 gives
    // exactly 20 and is asked for once.
    if (std::ceil(pixels) != std::floor(pixels)) sides.emplace_back(name, static_cast<int>(std::ceil(pixels)));
  }
  current_loaders->rasterise_ahead(sides);
}

bool place_ahead(std::size_t most) {
  return current_loaders != nullptr && current_loaders->place_ahead(most);
}

// The mark: a stand-in drawn as vector art, a blue rounded square with a white folded page.
constexpr std::string_view mark_svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
    R"(<rect x="8" y="8" width="240" height="240" rx="56" fill="#1B63E0"/>)"
    R"(<path d="M84 60h62l42 42v94a8 8 0 0 1-8 8H84a8 8 0 0 1-8-8V68a8 8 0 0 1 8-8z" fill="#ffffff"/>)"
    R"(<path d="M146 60v34a8 8 0 0 0 8 8h34z" fill="#BFD4FA"/>)"
    R"(<path d="M100 132h56M100 156h56M100 180h36" stroke="#1B63E0" stroke-width="10" stroke-linecap="round"/>)"
    R"(</svg>)";

// The mark keeps its own colours and its own texture, outside the atlas. The rectangle is used as
// given, without snapping, and its width alone decides the side: 24 points at 1.5 make 36 pixels.
void paint_mark(Rect rect) {
  if (current_loaders == nullptr || !(rect.width() > 0)) return;
  const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
  const int side = static_cast<int>(std::lround(rect.width() * (ppp > 0 ? ppp : 1)));
  if (side < 1 || side > folvex_platform::mupdf::max_svg_side) return;
  const std::uint64_t id = current_loaders->picture("bytes://folvex-mark.svg", mark_svg, side);
  if (!id) return;
  ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)),
                                       ImVec2(rect.min.x, rect.min.y),
                                       ImVec2(rect.max.x, rect.max.y));
}

// Works without loaders or an ImGui context, since it makes its own rasterizer and returns plain
// pixels instead of a texture.
std::optional<folvex_platform::window::Image> app_icon(int side) {
  folvex_platform::mupdf::SvgRasterizer rasterizer;
  auto picture = rasterizer.rasterize(
      std::span(reinterpret_cast<const std::uint8_t*>(mark_svg.data()), mark_svg.size()), side,
      side);
  if (!picture) return std::nullopt;
  return folvex_platform::window::Image{picture->width, picture->height, std::move(picture->rgba)};
}

// Shows a square button of the given size with an icon half as large, rounded to whole points: 28
// gives 14. The name picks the icon and also labels the button when there is no tooltip.
Response button(Frame& frame, std::string_view name, bool selected, std::string_view tooltip,
                float size) {
  const theme::Tokens t = theme::Tokens::get();
  quarn_ui::buttons::IconButtonStyle style;
  style.pressed_look = true;
  using quarn_ui::buttons::Look;
  style.looks[static_cast<std::size_t>(Look::Normal)] = {0, {}, {}, t.icon};
  style.looks[static_cast<std::size_t>(Look::Hovered)] = {0, {}, t.hover, t.icon};
  style.looks[static_cast<std::size_t>(Look::Pressed)] = {0, {}, t.pressed, t.icon};
  style.looks[static_cast<std::size_t>(Look::Selected)] = {0, {}, t.selection, t.accent_strong};
  // The icon is a texture drawn in its own colour, which the toolkit's disabled alpha does not
  // reach: a disabled button dims it here.
  if (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled)
    for (auto& look : style.looks) look.icon = quarn_ui::scaled(look.icon, ImGui::GetStyle().Alpha);
  style.radius = {t.radius, t.radius, t.radius, t.radius};
  style.focus_width = 1;
  style.focus = t.accent;
  Painter painter(name, std::round(size / 2));
  quarn_ui::buttons::IconButton b{tooltip.empty() ? name : tooltip, {size, size}, style, selected,
                                  false};
  Response r = b.show(frame, painter);
  // Only a given tooltip is shown; the icon's name standing in as the label never appears as one.
  if (r.allocated && !tooltip.empty()) theme::tooltip_after_delay(tooltip);
  return r;
}

}  // namespace folvex_ui::icons
