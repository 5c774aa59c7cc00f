/*
 * Renders one draw list into a temporary texture, reads it back, turns the rows over and undoes
 * the premultiplied alpha. The target object records the framebuffer binding before anything is
 * bound and restores it when it goes out of scope, including on the early return for an incomplete
 * framebuffer. The OpenGL context must be current throughout.
 */
#include "drawn_pixels.h"

#include <cstring>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

namespace folvex_platform::window {

namespace {

// A framebuffer object and its colour texture, deleted on every way out.
struct Offscreen {
  // Zero means not created yet, so the destructor skips it.
  GLuint framebuffer = 0, texture = 0;
  GLint previous = 0;
  Offscreen() { glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous); }
  ~Offscreen() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (framebuffer)
      glDeleteFramebuffers(1, &framebuffer);
    if (texture)
      glDeleteTextures(1, &texture);
  }
  // A copy would delete the same GL names a second time.
  Offscreen(const Offscreen &) = delete;
  Offscreen &operator=(const Offscreen &) = delete;
};

} // namespace

void unpremultiply(std::vector<std::uint8_t> &rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Alpha 0 would divide by zero, and at 255 the colour is already straight.
    if (a == 0 || a == 255)
      continue;
    for (std::size_t c = 0; c < 3; ++c) {
      // Half of alpha is added to round to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. Colour above its alpha would pass 255 and is capped.
      const unsigned straight = (rgba[i + c] * 255u + a / 2) / a;
      rgba[i + c] = static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
    }
  }
}

std::vector<std::uint8_t> drawn_pixels(int width, int height, float scale, const ImDrawList &list) {
  // Written as a negation so that a NaN scale is refused too.
  if (width <= 0 || height <= 0 || width > max_drawn_side || height > max_drawn_side ||
      !(scale > 0))
    return {};
  Offscreen target;
  GLint previous_texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
  glGenTextures(1, &target.texture);
  glBindTexture(GL_TEXTURE_2D, target.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Restored before the completeness check, so the early return leaves the texture binding as it
  // was.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
  glGenFramebuffers(1, &target.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return {};
  // The clear colour is context state shared with the window's drawing, so it is saved and put
  // back around this clear.
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);

  // The back-end draws a frame's lists; this one is a frame of one list.
  ImDrawList *lists[] = {const_cast<ImDrawList *>(&list)};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 1;
  data.TotalVtxCount = list.VtxBuffer.Size;
  data.TotalIdxCount = list.IdxBuffer.Size;
  data.DisplayPos = ImVec2(0, 0);
  // The toolkit measures in points: 200 pixels at scale 2 are 100 points.
  data.DisplaySize = ImVec2(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
  data.FramebufferScale = ImVec2(scale, scale);
  ImGui_ImplOpenGL3_RenderDrawData(&data);

  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> upside_down(pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
  // The framebuffer's rows run bottom up.
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
    std::memcpy(pixels.data() + row * y,
                upside_down.data() + row * (static_cast<std::size_t>(height) - 1 - y), row);
  unpremultiply(pixels);
  return pixels;
}

} // namespace folvex_platform::window
