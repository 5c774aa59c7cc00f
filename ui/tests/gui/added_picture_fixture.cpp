// The window tests' added picture, made by the content library's own writer:
//   added_picture_fixture add IN OUT IMAGE_OBJECT X0 Y0 X1 Y1   adds a picture of the image
//                                                             object at the rectangle
//   added_picture_fixture list IN                             prints each added item's page
//                                                             (1-based), kind and rectangle
// Exit status 0 on success, 1 on a failure (its reason on standard error), 2 on misuse.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <variant>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/edit/added.h"
#include "folvex/edit/added_writing.h"

namespace {

using folvex_cos::document::Document;

std::unique_ptr<Document> fixture_open(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<folvex_cos::bytes::Buffer>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
  auto doc = Document::open_with_stream_limit(std::move(bytes), std::nullopt,
                                              folvex_cos::document::max_stream_limit);
  if (!doc) return nullptr;
  return std::make_unique<Document>(std::move(*doc));
}

int fixture_add(char** argv) {
  auto doc = fixture_open(argv[2]);
  if (!doc) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  folvex_edit::added::Image picture;
  picture.image = {static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)), 0};
  for (int i = 0; i < 4; ++i) picture.rect[i] = std::strtod(argv[5 + i], nullptr);
  if (auto added = folvex_edit::added::add_content(*doc, 0, {picture}); !added) {
    std::fprintf(stderr, "cannot add the picture\n");
    return 1;
  }
  const auto bytes = folvex_cos::writer::write_incremental(*doc, {});
  if (!bytes) {
    std::fprintf(stderr, "cannot write\n");
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return out ? 0 : 1;
}

int fixture_list(char** argv) {
  auto doc = fixture_open(argv[2]);
  if (!doc) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  for (const auto& item : folvex_edit::added::list_added(*doc)) {
    const bool picture = std::holds_alternative<folvex_edit::added::Image>(item.content.value);
    const auto& r = std::visit([](const auto& c) { return c.rect; }, item.content.value);
    std::printf("%zu %s %.4f %.4f %.4f %.4f\n", item.page + 1, picture ? "picture" : "text", r[0],
                r[1], r[2], r[3]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "add" && argc == 9) return fixture_add(argv);
    if (what == "list" && argc == 3) return fixture_list(argv);
    std::fprintf(stderr, "usage: %s add IN OUT IMAGE X0 Y0 X1 Y1 | list IN\n", argv[0]);
    return 2;
  } catch (...) {
    std::fprintf(stderr, "failed\n");
    return 1;
  }
}
