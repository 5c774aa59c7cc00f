#include "texture_stock.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "folvex/platform/thread_name.h"

namespace folvex_platform::window {
namespace {

// The storage's name, or 0 when the driver refused it.
GLuint make_storage(int width, int height) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  set_texture_sampling();
  while (glGetError() != GL_NO_ERROR) {
  }
  // Immutable storage: the driver backs it without holding the lock that every context's
  // drawing takes, which making it with glTexImage2D would hold for the whole allocation.
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  const bool made = glGetError() == GL_NO_ERROR;
  // Unbound here, a texture the window deletes later is freed at once.
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!made) {
    glDeleteTextures(1, &name);
    name = 0;
  }
  return name;
}

} // namespace

void set_texture_sampling() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TextureStock::TextureStock(std::function<bool()> enter, std::function<void()> leave)
    : enter_(std::move(enter)), leave_(std::move(leave)) {
  thread_ = std::thread([this] { body(); });
}

TextureStock::~TextureStock() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TextureStock::order(int width, int height) {
  {
    std::lock_guard guard(lock_);
    orders_.push_back({0, width, height});
  }
  wake_.notify_all();
}

std::vector<TextureStock::Made> TextureStock::take() {
  std::lock_guard guard(lock_);
  std::vector<Made> out;
  out.swap(made_);
  return out;
}

void TextureStock::body() {
  try {
    thread_name::set("folvex-texture-stock");
    serve();
  } catch (...) {
    // Nothing more is made: the window makes its textures itself, as it does for other sizes.
  }
}

void TextureStock::serve() {
  if (!enter_())
    return;
  struct Leave {
    TextureStock *stock;
    ~Leave() { stock->leave_(); }
  } leave{this};
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return stop_ || !orders_.empty(); });
    if (stop_)
      break;
    Made next = orders_.front();
    orders_.pop_front();
    guard.unlock();
    next.name = make_storage(next.width, next.height);
    // Complete before it is handed over, so that the window's context sees it whole once it
    // binds it.
    glFinish();
    guard.lock();
    made_.push_back(next);
  }
  std::vector<Made> left;
  left.swap(made_);
  guard.unlock();
  for (const Made &m : left) {
    GLuint name = m.name;
    if (name != 0)
      glDeleteTextures(1, &name);
  }
  glFinish();
}

} // namespace folvex_platform::window
