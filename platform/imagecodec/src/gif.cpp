// The first frame of a GIF through giflib. Records are read only up to the first image, so a
// file of many frames costs no more than its first; sizes are tested before any pixel memory.
#include <gif_lib.h>

#include <cstring>

#include "folvex/platform/image_samples.h"

namespace folvex_platform::imagecodec {
namespace {

// Decodes the first image of a GIF onto a transparent RGBA canvas of the screen's size. giflib
// pulls bytes through read_gif_bytes, whose position lives in GifReader, while GifHandle closes
// the decoder on every way out. The record loop remembers the transparent index from a graphics
// control extension until the image that follows it, then paints that image and returns. A
// GifFailure that starts with true and has no text means a limit was exceeded; the others carry a
// message.
struct GifReader {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

// Near the end of the file this returns fewer bytes than asked, which giflib takes as a read
// error. The position never passes the file's size, so the subtraction cannot wrap.
int read_gif_bytes(GifFileType *gif, GifByteType *out, int length) {
  auto *reader = static_cast<GifReader *>(gif->UserData);
  const std::size_t n =
      std::min(reader->file.size() - reader->at, static_cast<std::size_t>(std::max(length, 0)));
  std::memcpy(out, reader->file.data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

struct GifHandle {
  GifFileType *gif = nullptr;
  ~GifHandle() {
    int ignored = 0;
    if (gif) DGifCloseFile(gif, &ignored);
  }
};

GifFailure gif_error(int code) {
  // GifErrorString returns null for codes it does not know.
  const char *text = GifErrorString(code);
  return GifFailure{false, text ? text : "GIF error"};
}

bool too_large(std::uint64_t width, std::uint64_t height, const Limits &limits) {
  return width > limits.max_side || height > limits.max_side ||
         width * height * 4 > limits.max_bytes;
}

// The rows of an interlaced frame come in four passes: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::uint32_t interlaced_row(std::uint32_t index, std::uint32_t height) {
  // These are the row counts of the first three passes. For height 10 they are 2 (rows 0, 8), 1
  // (row 4) and 2 (rows 2, 6), leaving rows 1, 3, 5, 7, 9 to the last pass; index 3 thus lands on
  // row 2.
  const std::uint32_t p1 = (height + 7) / 8, p2 = (height + 3) / 8, p3 = (height + 1) / 4;
  if (index < p1) return index * 8;
  index -= p1;
  if (index < p2) return 4 + index * 8;
  index -= p2;
  if (index < p3) return 2 + index * 4;
  return 1 + (index - p3) * 2;
}

}  // namespace

std::expected<Picture, GifFailure> decode_gif_first_frame(std::span<const std::uint8_t> file,
                                                          const Limits &limits) {
  GifReader reader{file, 0};
  int error = 0;
  GifHandle h;
  h.gif = DGifOpen(&reader, read_gif_bytes, &error);
  if (!h.gif) return std::unexpected(gif_error(error));
  GifFileType *gif = h.gif;
  if (gif->SWidth <= 0 || gif->SHeight <= 0)
    return std::unexpected(GifFailure{false, "GIF has an empty screen"});
  const auto width = static_cast<std::uint32_t>(gif->SWidth);
  const auto height = static_cast<std::uint32_t>(gif->SHeight);
  if (too_large(width, height, limits)) return std::unexpected(GifFailure{true, {}});
  // This value matches no pixel index, so without a graphics control block every pixel counts as
  // opaque.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
    if (type == TERMINATE_RECORD_TYPE)
      return std::unexpected(GifFailure{false, "GIF holds no image"});
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return std::unexpected(gif_error(gif->Error));
      bool first = true;
      // An extension is a chain of sub-blocks that must be read to its null end before the next
      // record can be fetched. Byte 0 of a block is its length, so the data starts at block + 1.
      while (block) {
        GraphicsControlBlock gcb;
        if (first && code == GRAPHICS_EXT_FUNC_CODE &&
            DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
          transparent = gcb.TransparentColor;
        first = false;
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
          return std::unexpected(gif_error(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
    const GifImageDesc &frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
      return std::unexpected(GifFailure{false, "GIF frame has no pixels"});
    // The frame is tested apart from the screen because it may be larger, and the line buffer is
    // sized by its width.
    if (too_large(static_cast<std::uint32_t>(frame.Width),
                  static_cast<std::uint32_t>(frame.Height), limits))
      return std::unexpected(GifFailure{true, {}});
    // A frame's own colour map takes precedence over the global one.
    const ColorMapObject *map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return std::unexpected(GifFailure{false, "GIF has no colour map"});
    Picture picture;
    picture.width = width;
    picture.height = height;
    // Pixels the frame does not cover stay transparent.
    picture.rgba.assign(std::size_t{width} * height * 4, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    const auto frame_h = static_cast<std::uint32_t>(frame.Height);
    const auto left = static_cast<std::uint32_t>(frame.Left);
    const auto top = static_cast<std::uint32_t>(frame.Top);
    for (std::uint32_t i = 0; i < frame_h; ++i) {
      if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
        return std::unexpected(gif_error(gif->Error));
      const std::uint32_t y = top + (frame.Interlace ? interlaced_row(i, frame_h) : i);
      // Rows below the canvas are skipped, not taken as the end: in an interlaced frame a later
      // pass returns to rows further up.
      if (y >= height) continue;
      for (std::uint32_t x = 0; x < line.size() && left + x < width; ++x) {
        const int index = line[x];
        if (index == transparent) continue;
        std::uint8_t *px = picture.rgba.data() + (std::size_t{y} * width + left + x) * 4;
        // An index beyond the colour map keeps the zeroed colour and becomes opaque black.
        if (index < map->ColorCount) {
          px[0] = map->Colors[index].Red;
          px[1] = map->Colors[index].Green;
          px[2] = map->Colors[index].Blue;
        }
        px[3] = 255;
      }
    }
    return picture;
  }
}

}  // namespace folvex_platform::imagecodec
