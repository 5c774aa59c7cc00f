#include "gl_renderer.h"

#include "backdrop.h"
#include "clear_plan.h"
#include "drawn_pixels.h"
#include "fan_fills.h"
#include "hidden_fills.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <utility>

#define GLFW_INCLUDE_NONE
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

namespace folvex_platform::window {
namespace {

std::string gl_text(GLenum name) {
  const auto *s = reinterpret_cast<const char *>(glGetString(name));
  return s ? s : "";
}

// A pixel's first and third bytes exchanged (BGRA to RGBA and back).
std::uint32_t red_blue_swapped(std::uint32_t pixel) {
  constexpr std::uint32_t moved =
      std::endian::native == std::endian::little ? 0x00FF00FFu : 0xFF00FF00u;
  return std::rotl(pixel & moved, 16) | (pixel & ~moved);
}

bool fits(int width, int height, std::size_t bytes, int max_size) {
  return width > 0 && height > 0 && width <= max_size && height <= max_size &&
         bytes == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// At most this many bytes of removed textures wait for reuse: a few pages of a scrolled view.
constexpr std::uint64_t spare_budget = 16u << 20;
// The frames from a drop of the spares in which removed textures go too: the last handles of a
// closed document's textures may go a few frames after it.
constexpr int drop_spare_frames = 8;
// Textures from this size up are made ahead: a page image at 96 dpi is 3.4 MiB, and smaller
// ones than this are made in the frame in well under a millisecond.
constexpr std::uint64_t stock_min_bytes = 1u << 20;
// Spares kept ready for a size while no removed texture comes back for it: a scrolled view makes
// a page every few frames while its cache of pages grows, and the stock takes 15 to 80 ms for
// one. Each is memory the view does not hold, so no more than that.
constexpr std::size_t stock_count = 2;

std::uint64_t texture_bytes(int width, int height) {
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
}

bool fits(const Image &image, int max_size) {
  return fits(image.width, image.height, image.rgba.size(), max_size);
}

} // namespace

std::expected<std::unique_ptr<GlRenderer>, std::string>
GlRenderer::start(std::function<bool()> enter_shared, std::function<void()> leave_shared) {
  auto renderer = std::make_unique<GlRenderer>();
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    return std::unexpected(std::string("the OpenGL 3 functions could not be loaded"));
  }
  renderer->started_ = true;
  renderer->info_.vendor = gl_text(GL_VENDOR);
  renderer->info_.renderer = gl_text(GL_RENDERER);
  renderer->info_.version = gl_text(GL_VERSION);
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  renderer->info_.max_texture_size = max_size;
  if (enter_shared && leave_shared)
    renderer->stock_ =
        std::make_unique<TextureStock>(std::move(enter_shared), std::move(leave_shared));
  return renderer;
}

GlRenderer::~GlRenderer() {
  // The stock's thread ends first and deletes what it made and was not given.
  stock_.reset();
  for (std::uint64_t id : textures_) {
    auto name = static_cast<GLuint>(id);
    glDeleteTextures(1, &name);
  }
  for (const auto *list : {&removed_, &spare_}) {
    for (const Spare &s : *list) {
      GLuint name = s.name;
      glDeleteTextures(1, &name);
    }
  }
  if (started_)
    ImGui_ImplOpenGL3_Shutdown();
}

void GlRenderer::new_frame() { ImGui_ImplOpenGL3_NewFrame(); }

bool GlRenderer::repeats_last(const ImDrawData *data, int width, int height,
                              const std::array<float, 4> &clear) {
  if (!data) {
    print_.forget();
    return false;
  }
  return print_.same_as_last(*data, width, height, clear, changes_);
}

void GlRenderer::draw(ImDrawData *data, int width, int height, const std::array<float, 4> &clear) {
  glViewport(0, 0, width, height);
  std::array<float, 4> backdrop = clear;
  if (data) {
    fold_backdrop(*data, backdrop);
    recut_fan_fills(*data);
    cleared_.clear();
    drop_hidden_fills(*data, backdrop, &cleared_);
  }
  // A clear sets a span cheaper than a fill drawn over it, and the whole frame cheaper still.
  const ClearPlan plan =
      data ? plan_clears(width, height, backdrop, cleared_) : ClearPlan{backdrop, {}};
  glClearColor(plan.whole[0], plan.whole[1], plan.whole[2], plan.whole[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!plan.spans.empty()) {
    glEnable(GL_SCISSOR_TEST);
    for (const ClearedSpan &s : plan.spans) {
      glScissor(s.x, s.y, s.width, s.height);
      glClearColor(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  if (data)
    draw_sharp_unblended(*data);
  ImGui_ImplOpenGL3_RenderDrawData(data);
  keep_spares(true);
}

namespace {
void blending_off(const ImDrawList *, const ImDrawCmd *) { glDisable(GL_BLEND); }
} // namespace

void GlRenderer::draw_sharp_unblended(ImDrawData &data) const {
  if (sharp_.empty())
    return;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    ImDrawList *list = data.CmdLists[n];
    ImVector<ImDrawCmd> out;
    bool off = false;
    const auto turn = [&](const ImDrawCmd &like, ImDrawCallback callback) {
      ImDrawCmd c = like;
      c.ElemCount = 0;
      c.UserCallback = callback;
      c.UserCallbackData = nullptr;
      out.push_back(c);
    };
    for (const ImDrawCmd &cmd : list->CmdBuffer) {
      const bool sharp = !cmd.UserCallback &&
                         sharp_.contains(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      if (sharp != off) {
        turn(cmd, sharp ? &blending_off : ImDrawCallback_ResetRenderState);
        off = sharp;
      }
      out.push_back(cmd);
    }
    if (out.Size == list->CmdBuffer.Size)
      continue;
    // The next list starts with the toolkit's own state.
    if (off)
      turn(out.back(), ImDrawCallback_ResetRenderState);
    list->CmdBuffer.swap(out);
  }
}

void GlRenderer::keep_spares(bool drawn) {
  receive_stock();
  for (const Spare &s : removed_) {
    spare_.push_back(s);
    spare_bytes_ += texture_bytes(s.width, s.height);
  }
  removed_.clear();
  // Storage still being made is not waited for: it is deleted when it arrives, unordered. Only
  // drawn frames count down: frames that repeat the screen pass quickly, and the last handles
  // of a closed document's textures may come a few drawn frames later.
  const bool drop_all = drop_frames_ > 0;
  if (drop_all && drawn)
    --drop_frames_;
  if (drop_all)
    ordered_.clear();
  const std::uint64_t budget = drop_all ? 0 : spare_budget;
  std::size_t dropped = 0;
  while (spare_bytes_ > budget && dropped < spare_.size()) {
    GLuint name = spare_[dropped].name;
    glDeleteTextures(1, &name);
    spare_bytes_ -= texture_bytes(spare_[dropped].width, spare_[dropped].height);
    ++dropped;
  }
  spare_.erase(spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void GlRenderer::drop_spares() { drop_frames_ = drop_spare_frames; }

void GlRenderer::settle_undrawn() { keep_spares(false); }

void GlRenderer::receive_stock() {
  if (!stock_)
    return;
  for (const TextureStock::Made &m : stock_->take()) {
    const auto it = std::ranges::find_if(
        ordered_, [&](const Spare &o) { return o.width == m.width && o.height == m.height; });
    if (it == ordered_.end()) {
      // Made for an order given up since.
      if (m.name != 0) {
        GLuint name = m.name;
        glDeleteTextures(1, &name);
      }
      continue;
    }
    ordered_.erase(it);
    // Never shown yet, it needs no frame to pass before it is filled.
    if (m.name != 0) {
      spare_.push_back({m.name, m.width, m.height, true});
      spare_bytes_ += texture_bytes(m.width, m.height);
    }
  }
}

std::size_t GlRenderer::spares(int width, int height) const {
  const auto same = [&](const Spare &s) { return s.width == width && s.height == height; };
  return static_cast<std::size_t>(std::ranges::count_if(spare_, same) +
                                  std::ranges::count_if(removed_, same));
}

std::size_t GlRenderer::ordered(int width, int height) const {
  return static_cast<std::size_t>(std::ranges::count_if(
      ordered_, [&](const Spare &s) { return s.width == width && s.height == height; }));
}

void GlRenderer::stock_up(int width, int height) {
  const std::uint64_t bytes = texture_bytes(width, height);
  if (!stock_ || bytes < stock_min_bytes)
    return;
  std::uint64_t waiting = spare_bytes_;
  for (const auto *list : {&removed_, &ordered_}) {
    for (const Spare &s : *list)
      waiting += texture_bytes(s.width, s.height);
  }
  for (std::size_t have = spares(width, height) + ordered(width, height);
       have < stock_count && waiting + bytes <= spare_budget; ++have) {
    stock_->order(width, height);
    ordered_.push_back({0, width, height});
    waiting += bytes;
  }
}

Image GlRenderer::read_back(int width, int height) {
  Image image;
  if (width <= 0 || height <= 0)
    return image;
  image.width = width;
  image.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  image.rgba.resize(row * static_cast<std::size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  // Read in the back buffer's own byte order, which software drivers copy several times faster
  // than they convert to RGBA; the order is put right while the rows are turned top to bottom.
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, image.rgba.data());
  std::uint8_t *const pixels = image.rgba.data();
  for (std::size_t top = 0, bottom = static_cast<std::size_t>(height) - 1; top <= bottom;
       ++top, --bottom) {
    std::uint8_t *a = pixels + row * top;
    std::uint8_t *b = pixels + row * bottom;
    for (std::size_t i = 0; i < row; i += 4) {
      std::uint32_t upper, lower;
      std::memcpy(&upper, a + i, 4);
      std::memcpy(&lower, b + i, 4);
      upper = red_blue_swapped(upper);
      lower = red_blue_swapped(lower);
      std::memcpy(a + i, &lower, 4);
      std::memcpy(b + i, &upper, 4);
    }
    if (bottom == 0)
      break;
  }
  return image;
}

void GlRenderer::rebuild_fonts_texture() {
  ++changes_;
  // The back-end's first frame makes its device objects with the font texture, from the atlas's
  // pixels, which are let go once both textures are made: they are made here instead.
  if (!device_objects_) {
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    device_objects_ = true;
    return;
  }
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

std::uint64_t GlRenderer::create(const Image &image) {
  return create_rgba(image.width, image.height, image.rgba);
}

std::uint64_t GlRenderer::create_single(const Image &image) {
  if (!fits(image.width, image.height, image.rgba.size(), info_.max_texture_size))
    return 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLuint name = reuse_or_make(image.width, image.height, image.rgba);
  textures_.insert(name);
  return name;
}

std::uint64_t GlRenderer::create_rgba(int width, int height, std::span<const std::uint8_t> rgba) {
  if (!fits(width, height, rgba.size(), info_.max_texture_size))
    return 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  receive_stock();
  const auto recycled = counts_.recycled;
  const GLuint name = reuse_or_make(width, height, rgba);
  textures_.insert(name);
  // A removed texture coming back means the view lets go of as many as it makes: nothing more
  // need be made ahead for it.
  if (counts_.recycled == recycled)
    stock_up(width, height);
  return name;
}

void GlRenderer::changed(std::uint64_t id) {
  if (print_.drew(id))
    ++changes_;
}

GLuint GlRenderer::reuse_or_make(int width, int height, std::span<const std::uint8_t> rgba) {
  // The newest spare of this size is filled in place; its parameters are already the ones below.
  for (auto it = spare_.rbegin(); it != spare_.rend(); ++it) {
    if (it->width != width || it->height != height)
      continue;
    const GLuint name = it->name;
    spare_bytes_ -= texture_bytes(width, height);
    ++(it->ahead ? counts_.ahead : counts_.recycled);
    spare_.erase(std::next(it).base());
    changed(name); // a name comes back with other pixels
    // Bound in this context before it is filled: one made by the stock is then seen whole here.
    glBindTexture(GL_TEXTURE_2D, name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  changed(name); // a deleted name may come back
  glBindTexture(GL_TEXTURE_2D, name);
  set_texture_sampling();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  ++counts_.fresh;
  return name;
}

bool GlRenderer::update(std::uint64_t id, const Image &image) {
  if (!textures_.contains(id) || !fits(image, info_.max_texture_size))
    return false;
  changed(id);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLint immutable = GL_FALSE;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
  if (immutable == GL_TRUE) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width != image.width || height != image.height)
      return false;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.rgba.data());
    return true;
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  return true;
}

bool GlRenderer::update_part(std::uint64_t id, int x, int y, const Image &part) {
  if (!textures_.contains(id) || !fits(part, info_.max_texture_size) || x < 0 || y < 0)
    return false;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  if (part.width > width - x || part.height > height - y)
    return false;
  changed(id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, part.width, part.height, GL_RGBA, GL_UNSIGNED_BYTE,
                  part.rgba.data());
  return true;
}

void GlRenderer::set_sharp(std::uint64_t id, bool sharp) {
  if (!textures_.contains(id) || sharp_.contains(id) == sharp)
    return;
  changed(id);
  if (sharp)
    sharp_.insert(id);
  else
    sharp_.erase(id);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
  const GLint filter = sharp ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void GlRenderer::remove(std::uint64_t id) {
  if (textures_.erase(id) == 0)
    return;
  changed(id);
  auto name = static_cast<GLuint>(id);
  GLint width = 0, height = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  // A spare is filled in place with the sampling every new texture starts with.
  if (sharp_.erase(id) != 0)
    set_texture_sampling();
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  if (width > 0 && height > 0 && texture_bytes(width, height) <= spare_budget) {
    removed_.push_back({name, width, height});
    return;
  }
  glDeleteTextures(1, &name);
}

std::uint64_t GlRenderer::create_drawn(int width, int height, float scale, const ImDrawList &list) {
  if (!device_objects_)
    return 0; // the back-end's shaders come with the first frame
  const std::vector<std::uint8_t> pixels = drawn_pixels(width, height, scale, list);
  if (pixels.empty())
    return 0;
  return create_rgba(width, height, pixels);
}

} // namespace folvex_platform::window
