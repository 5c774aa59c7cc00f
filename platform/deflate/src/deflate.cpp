#include "folvex/platform/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace folvex_platform::deflate {

struct RawInflater::State {
  z_stream z{};
  bool ok = false;
  ~State() {
    if (ok) inflateEnd(&z);
  }
};

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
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
    case Z_BUF_ERROR:
      if (in_len == 0) return {Status::NeedsInput, consumed, produced};
      return {Status::Stuck, consumed, produced};
    default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR, Z_STREAM_ERROR
      return {Status::DataError, consumed, produced};
  }
}

std::vector<std::uint8_t> compress_zlib(std::span<const std::uint8_t> data, int level,
                                        std::size_t reserve) {
  std::vector<std::uint8_t> out;
  out.reserve(reserve);
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return out;
  std::uint8_t chunk[65536];
  std::size_t fed = 0;
  int rc = Z_OK;
  do {
    const std::size_t left = data.size() - fed;
    const uInt in_len = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    z.next_in = const_cast<Bytef*>(data.data() + fed);
    z.avail_in = in_len;
    const int flush = left == in_len ? Z_FINISH : Z_NO_FLUSH;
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

}  // namespace folvex_platform::deflate
