// Whole-buffer inflate and compression through libdeflate, which decodes about twice as fast as
// zlib's incremental inflate and compresses smaller at a given effort.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>

#include "folvex/platform/deflate.h"

namespace folvex_platform::deflate {
namespace {

constexpr int max_level = 12; // libdeflate's slowest, smallest level

// Lets unique_ptr release the engine through libdeflate when its thread ends.
struct DecompressorFree {
  void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};
struct CompressorFree {
  void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// Each thread keeps its own engines: they hold tables that are costly to set up.
libdeflate_decompressor *thread_decompressor() {
  // Allocated on the thread's first call only; if that fails, the pointer stays null for this
  // thread.
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> engine(
      libdeflate_alloc_decompressor());
  return engine.get();
}

libdeflate_compressor *thread_compressor(int level) {
  // One slot per level, created on first use. The 13 slots let the level be the index; callers
  // clamp to 1 … 12, so slot 0 stays empty.
  thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorFree>, max_level + 1>
      engines;
  auto &engine = engines[static_cast<std::size_t>(level)];
  // An empty slot is tried again on the next call, so a failed allocation is not permanent.
  if (!engine)
    engine.reset(libdeflate_alloc_compressor(level));
  return engine.get();
}

} // namespace

std::optional<std::size_t> inflate_raw_into(std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> out, bool &too_small) {
  // Cleared first, so that a missing engine or damaged data is not taken for a lack of room.
  too_small = false;
  libdeflate_decompressor *engine = thread_decompressor();
  if (!engine)
    return std::nullopt;
  std::size_t in_used = 0;
  std::size_t out_used = 0;
  // This variant accepts output shorter than out and input that continues past the final block;
  // in_used is not passed on.
  const auto rc = libdeflate_deflate_decompress_ex(engine, input.data(), input.size(), out.data(),
                                                   out.size(), &in_used, &out_used);
  if (rc == LIBDEFLATE_SUCCESS)
    return out_used;
  too_small = rc == LIBDEFLATE_INSUFFICIENT_SPACE;
  return std::nullopt;
}

std::vector<std::uint8_t> compress_zlib(std::span<const std::uint8_t> data, int level,
                                        std::size_t reserve) {
  (void)reserve;
  // Out-of-range levels are pulled in: 0 becomes 1 and 15 becomes 12. The fallbacks below clamp
  // again to zlib's scale, so 12 becomes 9 there.
  libdeflate_compressor *engine = thread_compressor(std::clamp(level, 1, max_level));
  if (!engine)
    return compress_with_zlib(data, std::clamp(level, 1, 9), reserve);
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(engine, data.size()));
  const std::size_t written =
      libdeflate_zlib_compress(engine, data.data(), data.size(), out.data(), out.size());
  if (written == 0) // cannot happen within the bound; zlib answers then
    return compress_with_zlib(data, std::clamp(level, 1, 9), reserve);
  out.resize(written);
  // The buffer was sized for the worst case, so well-compressed data would otherwise hold much
  // unused memory.
  out.shrink_to_fit();
  return out;
}

std::optional<std::vector<std::uint8_t>> compress_raw(std::span<const std::uint8_t> data,
                                                      int level) {
  libdeflate_compressor *engine = thread_compressor(std::clamp(level, 1, max_level));
  // compress_with_zlib cannot stand in here, because it adds a zlib header and checksum.
  if (!engine)
    return std::nullopt;
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(engine, data.size()));
  const std::size_t written =
      libdeflate_deflate_compress(engine, data.data(), data.size(), out.data(), out.size());
  if (written == 0) // cannot happen within the bound
    return std::nullopt;
  out.resize(written);
  return out;
}

} // namespace folvex_platform::deflate
