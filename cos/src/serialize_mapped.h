#pragma once
// Serialising an object as its copy with other references would be written, without making the
// copy: the whole-file writer renumbers every object it writes this way.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "folvex/cos/bytes.h"
#include "folvex/cos/object.h"

namespace folvex_cos::writer {

class RefMapper {
public:
  // The reference written in place of ref; none writes null.
  virtual std::optional<object::ObjRef> map(const object::ObjRef &ref) const = 0;

protected:
  ~RefMapper() = default;
};

// The bytes serialize gives for the copy of object in which every reference is mapped and every
// dictionary is rebuilt entry by entry with Dict::set (a repeated key at its first place with
// its last value).
void serialize_mapped(const object::Object &object, const RefMapper &mapper, bytes::Buffer &out);
// write_indirect of that copy.
void write_indirect_mapped(std::uint32_t num, std::uint16_t gen, const object::Object &object,
                           const RefMapper &mapper, bytes::Buffer &out);
// write_indirect (mapper null) or write_indirect_mapped of a stream object in three parts, so that
// its data need not be copied into out: what comes before the data is appended, the data is
// returned, and indirect_stream_tail follows it.
std::span<const std::uint8_t> write_indirect_stream_head(std::uint32_t num, std::uint16_t gen,
                                                         const object::Stream &stream,
                                                         const RefMapper *mapper,
                                                         bytes::Buffer &out);
inline constexpr std::string_view indirect_stream_tail = "\nendstream\nendobj\n";

} // namespace folvex_cos::writer
