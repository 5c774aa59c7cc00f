// New documents from picture files and pictures taken back out, as a command for
// bench/create-vs-tools.sh to time next to cat, ImageMagick's convert and pdfimages:
//   folvex_bench_create_images images OUT.pdf FILE...   one page per picture, written whole
//   folvex_bench_create_images extract IN.pdf FOLDER    every picture of every page as a file
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/create/create.h"
#include "folvex/create/extract.h"
#include "folvex/platform/file_view.h"

namespace {

std::vector<std::uint8_t> slurp(const char *path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::vector<std::uint8_t> out(ec ? 0 : size);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

bool spill(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The file's pieces one after another, never joined in memory.
bool spill_pieces(const std::filesystem::path &path, const folvex_cos::writer::FilePieces &file) {
  std::ofstream out(path, std::ios::binary);
  for (const auto piece : file.pieces)
    out.write(reinterpret_cast<const char *>(piece.data()), static_cast<std::streamsize>(piece.size()));
  return static_cast<bool>(out);
}

int images(int argc, char **argv) {
  // The files are viewed where the system keeps them, never read into buffers of our own; a
  // picture stored as it is stays there, its mapping kept alive by the document.
  std::vector<folvex_create::InputImage> inputs;
  for (int i = 3; i < argc; ++i) {
    auto view = folvex_platform::files::FileView::open(argv[i]);
    if (!view) {
      std::fprintf(stderr, "%s\n", view.error().message().c_str());
      return 1;
    }
    auto held = std::make_shared<const folvex_platform::files::FileView>(std::move(*view));
    inputs.push_back({std::filesystem::path(argv[i]).filename().string(), held->bytes(), held});
  }
  auto doc = folvex_create::from_images_with_resolution(inputs, std::nullopt);
  if (!doc) {
    std::fprintf(stderr, "%s\n", doc.error().text().c_str());
    return 1;
  }
  auto file = folvex_cos::writer::write_full_pieces(*doc, {});
  if (!file) {
    std::fprintf(stderr, "%s\n", file.error().message().c_str());
    return 1;
  }
  return spill_pieces(argv[2], *file) ? 0 : 1;
}

int extract(char **argv) {
  auto data = std::make_shared<const std::vector<std::uint8_t>>(slurp(argv[2]));
  auto doc = folvex_cos::document::Document::open_with_stream_limit(data, std::nullopt,
                                                                    std::uint64_t{1} << 30);
  if (!doc) {
    std::fprintf(stderr, "%s\n", doc.error().message().c_str());
    return 1;
  }
  std::vector<std::size_t> pages(100000);
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = i;
  const auto out = folvex_create::extract::extract_images(*doc, pages, 0);
  std::size_t n = 0;
  for (const auto &image : out.images)
    if (!spill(std::filesystem::path(argv[3]) / ("img-" + std::to_string(n++) + "." +
                                                 image.file.extension),
               image.file.bytes))
      return 1;
  return out.failures.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "images" && argc > 3) return images(argc, argv);
  if (mode == "extract" && argc == 4) return extract(argv);
  std::fprintf(stderr, "usage: %s images OUT.pdf FILE... | extract IN.pdf FOLDER\n", argv[0]);
  return 2;
}
