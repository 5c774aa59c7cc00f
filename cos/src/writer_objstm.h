#pragma once
// The whole-file writer's object streams: objects are added in order, each full stream is
// compressed by a task and written once the ones before it are.
#include <cstdint>
#include <deque>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"
#include "folvex/cos/writer.h"
#include "writer_security.h"
#include "writer_tasks.h"

namespace folvex_cos::writer {

class ObjectStreamWriter {
public:
  // Streams take the numbers from next_free on; rows are by object number. out holds the file
  // from offset base on.
  ObjectStreamWriter(WriteTasks &tasks, std::uint32_t next_free, std::vector<Row> &rows,
                     const OutputSecurity &security, std::uint64_t base, bytes::Buffer &out)
      : tasks_(tasks), next_free_(next_free), rows_(rows), security_(security), base_(base),
        out_(out), compressing_(tasks) {}

  std::uint32_t next_free() const { return next_free_; }
  // Adds object k's serialised bytes, closing the stream before or after as its limits say.
  std::expected<void, CosError> add(std::uint32_t k, std::span<const std::uint8_t> serialized);
  // Closes the stream being filled and writes every stream still being compressed.
  std::expected<void, CosError> finish();

private:
  std::expected<void, CosError> flush();
  std::expected<void, CosError> write_next();

  WriteTasks &tasks_;
  std::uint32_t next_free_;
  std::vector<Row> &rows_; // by object number
  const OutputSecurity &security_;
  std::uint64_t base_;
  bytes::Buffer &out_;
  std::string header_;
  bytes::Buffer data_;
  std::uint32_t count_ = 0;
  WriteTasks::Queue<std::pair<std::uint32_t, object::Object>> compressing_;
  std::deque<std::size_t> sizes_; // of the contents being compressed, in order
  std::size_t waiting_bytes_ = 0;
};

} // namespace folvex_cos::writer
