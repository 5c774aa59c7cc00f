// Writes the page marks window test's fixture through the engine's watermark edit: a copy of the
// source file with a grey "DRAFT" watermark on every page. Arguments: the source file and the
// file to write.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "folvex/engine/session.h"

int main(int argc, char** argv) try {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE.pdf OUT.pdf\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  folvex_engine::Session session;
  const auto opened = session.open("fixture.pdf", std::nullopt,
                                   std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                   std::nullopt);
  if (!opened) return 1;
  folvex_engine::edits::Watermark watermark;
  watermark.settings.text = "DRAFT";
  for (std::uint64_t page = 0; page < session.find(*opened)->info.pages.size(); ++page)
    watermark.pages.push_back(page);
  if (auto done = session.apply(*opened, watermark); !done) {
    std::fprintf(stderr, "%s\n", done.error().message().c_str());
    return 1;
  }
  const auto saved = session.save_bytes(*opened);
  if (!saved) return 1;
  std::ofstream(argv[2], std::ios::binary)
      .write(reinterpret_cast<const char*>((*saved)->data()),
             static_cast<std::streamsize>((*saved)->size()));
  return 0;
} catch (...) {
  std::fprintf(stderr, "the fixture could not be written\n");
  return 1;
}
