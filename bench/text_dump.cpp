// Writes the page text of the first pages of each named file to standard output, every glyph with
// its text, the exact bits of its box, quad and direction, its line and its word break, so that
// the page text of two builds can be compared byte for byte (bench/text-identity.sh).
// Usage: folvex_bench_text_dump [--pages N] file.pdf...   (default: 40 pages of each file)
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "folvex/render/raster/raster.h"
#include "folvex/render/text/text.h"

namespace {

using folvex_render::raster::PageRenderer;
using folvex_render::raster::RenderKind;
using folvex_render::raster::RenderRequest;

void bits(std::string &out, float v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, " %08x", std::bit_cast<std::uint32_t>(v));
  out += buf;
}

void dump(const char *path, std::size_t max_pages) {
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  auto doc = folvex_platform::mupdf::Document::parse(bytes, {});
  std::printf("file %s pages %zu\n", path, doc ? doc->page_count() : 0);
  if (!doc)
    return;
  const std::size_t pages = std::min(doc->page_count(), max_pages);
  PageRenderer renderer(bytes, {});
  for (std::size_t p = 0; p < pages; ++p) {
    RenderRequest r;
    r.page = p;
    r.kind = RenderKind::Text;
    auto got = renderer.render(r);
    if (got.error || !got.text) {
      std::printf("page %zu failed\n", p + 1);
      continue;
    }
    const auto &t = *got.text;
    std::string out = "page " + std::to_string(p + 1) + " glyphs " + std::to_string(t.glyphs.size()) + "\n";
    for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
      const auto &g = t.glyphs[i];
      out += std::to_string(i < t.lines.size() ? t.lines[i] : ~0u);
      out += i < t.breaks.size() && t.breaks[i] ? " | " : " . ";
      out += g.text;
      for (float v : {g.rect.x0, g.rect.y0, g.rect.x1, g.rect.y1})
        bits(out, v);
      for (const auto &q : g.quad) {
        bits(out, q.x);
        bits(out, q.y);
      }
      bits(out, g.dir.x);
      bits(out, g.dir.y);
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
}

} // namespace

int main(int argc, char **argv) {
  std::size_t pages = 40;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--pages") == 0) {
    pages = std::strtoull(argv[2], nullptr, 10);
    first = 3;
  }
  for (int i = first; i < argc; ++i)
    dump(argv[i], pages);
  return 0;
}
