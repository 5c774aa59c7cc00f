/*
 * Packs serialised objects into object streams and appends those to the output as indirect
 * objects. Each added object gets its row at once, naming a stream that does not exist yet, so
 * `next_free_` must stay put until that stream is flushed. Flushing hands the contents to a
 * compression task, and finished streams are taken back in posting order, encrypted and written.
 * `finish` has to follow the last `add`, or the stream being filled and those still queued never
 * reach the output.
 */
#include "writer_objstm.h"

#include <limits>

#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "writer_walk.h"

namespace folvex_cos::writer {

using object::Dict;
using object::Object;

namespace {

// Object stream contents waiting to be compressed, at most; the 8 MiB of one always fits.
constexpr std::size_t max_compress_bytes = 16777216;

} // namespace

std::expected<void, CosError> ObjectStreamWriter::add(std::uint32_t k,
                                                      std::span<const std::uint8_t> serialized) {
  // With `count_` at 0 nothing is flushed, so an object over the limit still gets a stream, to
  // itself.
  if (count_ != 0 && data_.size() + serialized.size() >= max_objstm_data) {
    if (auto flushed = flush(); !flushed)
      return flushed;
  }
  // The offset is taken before the bytes go in: objects 4 and 7, the first 10 bytes long, give "4
  // 0 7 11 ", and /First is 9.
  header_ += fmt::format("{} {} ", k, data_.size());
  data_.insert(data_.end(), serialized.begin(), serialized.end());
  data_.push_back('\n');
  rows_[k] = Row::compressed(next_free_, count_);
  ++count_;
  if (count_ >= max_objstm_objects || data_.size() >= max_objstm_data)
    return flush();
  return {};
}

std::expected<void, CosError> ObjectStreamWriter::finish() {
  if (auto flushed = flush(); !flushed)
    return flushed;
  while (!compressing_.empty()) {
    if (auto written = write_next(); !written)
      return written;
  }
  return {};
}

// The stream being filled takes the next free number and goes to be compressed.
std::expected<void, CosError> ObjectStreamWriter::flush() {
  if (count_ == 0)
    return {};
  // Refusing the largest number keeps the increment below from wrapping to 0.
  if (next_free_ == std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(too_many_objects());
  bytes::Buffer content;
  content.reserve(header_.size() + data_.size());
  content.insert(content.end(), header_.begin(), header_.end());
  content.insert(content.end(), data_.begin(), data_.end());
  const std::size_t size = content.size();
  // The task may run after the members are reset, so it owns copies of what it needs.
  compressing_.post([number = next_free_, count = count_, first = header_.size(),
                     content = std::move(content)](std::size_t) {
    Dict dict;
    dict.set("Type", Object::name("ObjStm"));
    dict.set("N", Object(static_cast<std::int64_t>(count)));
    dict.set("First", Object(static_cast<std::int64_t>(first)));
    return std::pair{number, Object(object::Stream::flate(std::move(dict), content))};
  });
  sizes_.push_back(size);
  waiting_bytes_ += size;
  ++next_free_;
  header_.clear();
  data_.clear();
  count_ = 0;
  // Without helpers each stream is written as soon as it is made.
  const std::size_t limit = tasks_.helpers() == 0 ? 0 : tasks_.workers() * tasks_per_worker;
  while (!compressing_.empty() &&
         (compressing_.size() > limit || waiting_bytes_ > max_compress_bytes)) {
    if (auto written = write_next(); !written)
      return written;
  }
  return {};
}

std::expected<void, CosError> ObjectStreamWriter::write_next() {
  auto [number, stream] = compressing_.take();
  waiting_bytes_ -= sizes_.front();
  sizes_.pop_front();
  if (auto sealed = encrypt_for(security_, std::nullopt, number, 0, stream); !sealed) {
    return std::unexpected(std::move(sealed.error()));
  }
  // Stream numbers can lie past the last row: number 9 with 5 rows grows them to 10.
  if (rows_.size() <= number)
    rows_.resize(static_cast<std::size_t>(number) + 1);
  // The offset must be read before the stream is appended.
  rows_[number] = Row::in_use(0, base_ + out_.size());
  write_indirect(number, 0, stream, out_);
  return {};
}

} // namespace folvex_cos::writer
