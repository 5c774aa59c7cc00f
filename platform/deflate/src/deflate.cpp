/*
 * Wraps zlib for stepwise raw inflate, for compression into one zlib stream and for compression
 * spread over threads. The inflater keeps one z_stream between calls, while its caller advances
 * input and output by the counts each step returns. The split path compresses and checksums pieces
 * independently, then joins them in order behind one header and one combined Adler-32. Each piece
 * has its own engine and result slot, so the threads need no lock.
 */
#include "folvex/platform/deflate.h"

#include <zlib.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <thread>

namespace folvex_platform::deflate {

// zlib's internal state points back at this z_stream, so it must keep one address for life. ok
// limits inflateEnd to a stream whose init succeeded.
struct RawInflater::State {
  z_stream z{};
  bool ok = false;
  ~State() {
    if (ok) inflateEnd(&z);
  }
};

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
  // Negative window bits select raw deflate, here with a 32 KiB window. A failed init makes every
  // later step return DataError.
  state_->ok = inflateInit2(&state_->z, -15) == Z_OK;
}

RawInflater::~RawInflater() = default;

RawInflater::Step RawInflater::step(std::span<const std::uint8_t> input,
                                    std::span<std::uint8_t> out) {
  if (!state_->ok) return {Status::DataError, 0, 0};
  z_stream& z = state_->z;
  // zlib counts in 32-bit units; larger spans are fed in pieces by the caller's loop.
  const uInt in_len = static_cast<uInt>(std::min<std::size_t>(input.size(), UINT_MAX));
  const uInt out_len = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT_MAX));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = in_len;
  z.next_out = out.data();
  z.avail_out = out_len;
  const int rc = inflate(&z, Z_NO_FLUSH);
  const std::size_t consumed = in_len - z.avail_in;
  const std::size_t produced = out_len - z.avail_out;
  switch (rc) {
    case Z_STREAM_END:
      return {Status::StreamEnd, consumed, produced};
    case Z_OK:
      return {Status::Progress, consumed, produced};
    // Nothing was consumed or produced. With no input given, more is needed; otherwise repeating
    // the same call cannot help, for instance when out is empty.
    case Z_BUF_ERROR:
      if (in_len == 0) return {Status::NeedsInput, consumed, produced};
      return {Status::Stuck, consumed, produced};
    // The counts stay valid here, so output written before the damage can be kept.
    default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR, Z_STREAM_ERROR
      return {Status::DataError, consumed, produced};
  }
}

std::vector<std::uint8_t> compress_with_zlib(std::span<const std::uint8_t> data, int level,
                                             std::size_t reserve) {
  std::vector<std::uint8_t> out;
  out.reserve(reserve);
  z_stream z{};
  // zlib rejects levels above 9, which gives an empty result; callers on libdeflate's scale must
  // clamp first.
  if (deflateInit(&z, level) != Z_OK) return out;
  std::uint8_t chunk[65536];
  std::size_t fed = 0;
  int rc = Z_OK;
  do {
    const std::size_t left = data.size() - fed;
    const uInt in_len = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    z.next_in = const_cast<Bytef*>(data.data() + fed);
    z.avail_in = in_len;
    // Finish only with the last portion: 2.5 GiB goes in as 1 GiB, 1 GiB, then 0.5 GiB with
    // Z_FINISH. Empty data finishes at once.
    const int flush = left == in_len ? Z_FINISH : Z_NO_FLUSH;
    // A full chunk may mean more output is pending; room left over means this portion was taken
    // completely.
    do {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      rc = ::deflate(&z, flush);
      out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (z.avail_out == 0);
    fed += in_len - z.avail_in;
  } while (rc != Z_STREAM_END && rc != Z_STREAM_ERROR);
  deflateEnd(&z);
  return out;
}

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
  uLong value = crc;
  for (std::size_t done = 0; done < data.size();) {
    const uInt n = static_cast<uInt>(std::min<std::size_t>(data.size() - done, 1u << 30));
    // The leading :: picks zlib's function over this namespace's own crc32.
    value = ::crc32(value, data.data() + done, n);
    done += n;
  }
  return static_cast<std::uint32_t>(value);
}

namespace {

// One piece as raw deflate data ending on a byte boundary (a sync flush), or with the final
// block when it is the last; nullopt when the engine fails.
std::optional<std::vector<std::uint8_t>> raw_piece(std::span<const std::uint8_t> data, int level,
                                                   bool last) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  bool ok = false;
  try {
    // The extra 64 bytes leave room for the empty stored block that a sync flush appends.
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    for (;;) {
      // Recomputed on each turn, because growing the buffer may move it; total_out marks where
      // writing resumes.
      z.next_out = out.data() + z.total_out;
      z.avail_out = static_cast<uInt>(out.size() - z.total_out);
      const int rc = ::deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
      // A sync flush is complete only if output room remains; the last piece must reach the end of
      // the stream.
      if (last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_out > 0)) {
        ok = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) break;
      out.resize(out.size() * 2);  // the bound was short: room for the rest
    }
    out.resize(z.total_out);
  } catch (...) {
    ok = false;  // out of memory
  }
  deflateEnd(&z);
  if (!ok) return std::nullopt;
  return out;
}

// The zlib header for `level`: deflate with a 32 KiB window, the level class as the engine
// writes it, and the check bits.
std::array<std::uint8_t, 2> zlib_header(int level) {
  const unsigned flevel = level >= 0 && level < 2 ? 0 : level >= 0 && level < 6 ? 1 : level == 6 || level < 0 ? 2 : 3;
  unsigned header = 0x78u << 8 | flevel << 6;
  // Rounds up to a multiple of 31, as zlib requires. Level 6 gives 0x7880, which leaves remainder
  // 3, so 28 is added: 0x789C.
  header += 31 - header % 31;
  return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

}  // namespace

std::vector<std::uint8_t> compress_zlib_split(std::span<const std::uint8_t> data, int level,
                                              std::size_t pieces) {
  pieces = std::clamp<std::size_t>(pieces, 1, 64);
  // Each piece stays below 1 GiB, within the engine's 32-bit counters.
  const std::size_t size = std::max<std::size_t>((data.size() + pieces - 1) / pieces, 1);
  // 3 GiB in 2 pieces would be 1.5 GiB each, so it goes through the single-stream path instead.
  if (size > (1u << 30)) return compress_with_zlib(data, level, data.size() / 4 + 64);
  // Rounding the size up can lower the count: 5 bytes in 4 pieces gives size 2 and 3 parts. Empty
  // data still gets one part, which carries the final block.
  const std::size_t count = std::max<std::size_t>((data.size() + size - 1) / size, 1);
  std::vector<std::optional<std::vector<std::uint8_t>>> parts(count);
  std::vector<uLong> sums(count, 1);
  const auto piece = [&](std::size_t i) {
    const std::size_t at = std::min(i * size, data.size());
    return data.subspan(at, std::min(size, data.size() - at));
  };
  const auto work = [&](std::size_t i) noexcept {
    const auto bytes = piece(i);
    // Only the last part may hold the final block, since a decoder stops there.
    parts[i] = raw_piece(bytes, level, i + 1 == count);
    sums[i] = ::adler32(1, bytes.data(), static_cast<uInt>(bytes.size()));
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < count; ++i) {
      try {
        // Reserved once, so adding a helper does not reallocate; if this throws, the caller's
        // thread does the piece.
        if (helpers.capacity() == 0) helpers.reserve(count - 1);
        helpers.emplace_back([&work, i] {
          try {
            pthread_setname_np(pthread_self(), "folvex-deflate");
            work(i);
          } catch (...) {
            // work reports its failure in its piece; nothing else can throw here
          }
        });
      } catch (...) {
        work(i);  // no thread to be had: this one does the piece
      }
    }
    work(0);
  }  // the helpers are joined here
  std::size_t total = 6;
  for (const auto& part : parts) {
    if (!part) return {};
    total += part->size();
  }
  std::vector<std::uint8_t> out;
  out.reserve(total);
  const auto header = zlib_header(level);
  out.insert(out.end(), header.begin(), header.end());
  uLong sum = 1;
  for (std::size_t i = 0; i < count; ++i) {
    out.insert(out.end(), parts[i]->begin(), parts[i]->end());
    // Combining needs the uncompressed length of the right-hand piece, and the pieces must be
    // taken in order.
    sum = i == 0 ? sums[0] : adler32_combine(sum, sums[i], static_cast<z_off_t>(piece(i).size()));
  }
  // The zlib trailer stores Adler-32 with the highest byte first.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(sum >> shift));
  return out;
}

}  // namespace folvex_platform::deflate
