// Writes the authored looks into a copy of a one-page PDF, as an update appended to it, for the
// window test to open: authored_fixture IN.pdf OUT.pdf
#include <cstdio>
#include <fstream>
#include <iterator>

#include "../authored_looks.h"
#include "folvex/cos/writer.h"

int main(int argc, char **argv) {
  try {
    if (argc != 3) {
      std::fprintf(stderr, "usage: authored_fixture IN.pdf OUT.pdf\n");
      return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        bytes, std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc) {
      std::fprintf(stderr, "%s\n", doc.error().message().c_str());
      return 1;
    }
    if (auto looks = folvex_forms_tests::author_looks(*doc); !looks) {
      std::fprintf(stderr, "%s\n", looks.error().c_str());
      return 1;
    }
    const auto out = folvex_cos::writer::write_incremental(*doc, {});
    if (!out) {
      std::fprintf(stderr, "%s\n", out.error().message().c_str());
      return 1;
    }
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char *>(out->data()),
               static_cast<std::streamsize>(out->size()));
    return 0;
  } catch (...) {
    std::fprintf(stderr, "authored_fixture failed\n");
    return 1;
  }
}
