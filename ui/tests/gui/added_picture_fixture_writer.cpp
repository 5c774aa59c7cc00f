// Writes the object selection window test's fixture with the content library's own writer: the
// source file with an added picture of its image XObject on the first page. Arguments: the
// source file, the image's object number, the picture's rectangle (x0 y0 x1 y1) and the file to
// write.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/edit/added_writing.h"

int main(int argc, char** argv) try {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s SOURCE.pdf IMAGE-OBJECT X0 Y0 X1 Y1 OUT.pdf\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes), std::nullopt,
      folvex_cos::document::max_stream_limit);
  if (!doc) {
    std::fprintf(stderr, "%s\n", doc.error().message().c_str());
    return 1;
  }
  folvex_edit::added::Image picture;
  picture.image = {static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), 0};
  for (int i = 0; i < 4; ++i) picture.rect[i] = std::strtod(argv[3 + i], nullptr);
  if (auto added = folvex_edit::added::add_content(*doc, 0, folvex_edit::added::Content{picture});
      !added) {
    std::fprintf(stderr, "%s\n", added.error().message().c_str());
    return 1;
  }
  const auto written = folvex_cos::writer::write_incremental(*doc, folvex_cos::writer::WriteOptions{});
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().message().c_str());
    return 1;
  }
  std::ofstream out(argv[7], std::ios::binary);
  out.write(reinterpret_cast<const char*>(written->data()),
            static_cast<std::streamsize>(written->size()));
  return out ? 0 : 1;
} catch (...) {
  std::fprintf(stderr, "the fixture could not be written\n");
  return 1;
}
