// The incremental writer: the file as opened, unchanged, then the local edits and a
// cross-reference section of the kind the file ends with, pointing back at the previous one.
#include <algorithm>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "folvex/cos/writer.h"
#include "folvex/platform/memory.h"
#include "writer_security.h"
#include "byte_text.h"

namespace folvex_cos::writer {

using document::Document;
using document::Slot;
using object::Dict;
using object::Object;

namespace {

using folvex_cos::detail::append;

// The old /Size as an unsigned 32-bit number (negative as 0, larger values as the largest).
std::uint32_t old_size(const Dict &trailer) {
  const Object *size = trailer.get("Size");
  if (!size)
    return 0;
  const auto value = size->as_int();
  if (!value || *value < 0)
    return 0;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(*value, std::numeric_limits<std::uint32_t>::max()));
}

// Appends the update of a document that is saved as one: its edits and a cross-reference
// section, at offsets counted from `base` (where `out` starts in the whole file). The line break
// the file may lack comes first.
std::expected<void, CosError> append_update(const Document &document, const WriteOptions &options,
                                            std::uint64_t base, bytes::Buffer &out) {
  Document work = document.clone();
  stamp_mod_date(work, options);
  auto security = update_security(work);
  if (!security)
    return std::unexpected(std::move(security.error()));
  const bool encrypted = security->encrypted() || work.encrypt_object.has_value();

  const bytes::Buffer &source = *work.bytes;
  if (source.empty() || (source.back() != '\n' && source.back() != '\r'))
    out.push_back('\n');

  // Offsets are positions in the whole new file, which is the base offset plus the body length.
  Rows rows;
  for (const auto &[num, slot] : work.edits) {
    if (slot.kind == Slot::Kind::Free) {
      rows.emplace_hint(rows.end(), num, Row::free(slot.gen));
      continue;
    }
    rows.emplace_hint(rows.end(), num, Row::in_use(slot.gen, base + out.size()));
    // Objects keep their numbers, so they are encrypted for them with the file's own handler;
    // the encryption dictionary and what it refers to stay as the handler reads them.
    Object written = slot.object ? *slot.object : Object();
    const bool plain = work.plain_objects && std::binary_search(work.plain_objects->begin(),
                                                                work.plain_objects->end(), num);
    if (!plain) {
      if (auto sealed = encrypt_for(*security, num, num, slot.gen, written); !sealed) {
        return std::unexpected(std::move(sealed.error()));
      }
    }
    write_indirect(num, slot.gen, written, out);
  }

  Dict trailer = work.trailer;
  if (!encrypted)
    ensure_id(trailer, options.id_seed, source);
  const document::XrefSection &newest = work.sections->back();
  trailer.set("Prev", Object(static_cast<std::int64_t>(std::min<std::uint64_t>(
                          newest.offset, std::numeric_limits<std::int64_t>::max()))));
  const std::uint32_t size = std::max(work.next_number, old_size(work.trailer));

  if (newest.is_stream) {
    write_xref_stream(out, base, trailer, std::move(rows), size);
  } else {
    trailer.set("Size", Object(static_cast<std::int64_t>(size)));
    const std::uint64_t table_offset = base + out.size();
    // A section must hold at least one subsection; readers take "xref" followed directly by
    // "trailer" for damage, so an update without rows lists the free head of the list.
    write_xref_table(out, rows, rows.empty());
    append(out, "trailer\n");
    write_dict(trailer, out);
    append(out, fmt::format("\nstartxref\n{}\n%%EOF\n", table_offset));
  }
  return {};
}

bool written_whole(const Document &document) {
  return document.sections->empty() || document.security_changed || document.full_rewrite;
}

} // namespace

std::expected<bytes::Buffer, CosError> write_incremental(const Document &document,
                                                         const WriteOptions &options) {
  if (document.stream_limit < document::max_stream_limit) {
    return std::unexpected(CosError::read_only());
  }
  if (written_whole(document)) {
    return write_full(document, options);
  }
  bytes::Buffer update;
  if (auto appended = append_update(document, options, document.bytes->size(), update); !appended)
    return std::unexpected(std::move(appended.error()));
  return with_update(*document.bytes, update);
}

bytes::Buffer with_update(std::span<const std::uint8_t> file, std::span<const std::uint8_t> update) {
  bytes::Buffer out;
  out.reserve(file.size() + update.size());
  // The file is copied whole: large pages spare the page faults of touching every 4 KiB.
  folvex_platform::memory::prefer_large_pages(out.data(), out.capacity());
  out.insert(out.end(), file.begin(), file.end());
  out.insert(out.end(), update.begin(), update.end());
  return out;
}

std::expected<std::optional<bytes::Buffer>, CosError> write_update(const Document &document,
                                                                   const WriteOptions &options) {
  if (document.stream_limit < document::max_stream_limit) {
    return std::unexpected(CosError::read_only());
  }
  if (written_whole(document))
    return std::nullopt;
  bytes::Buffer out;
  out.reserve(4096);
  if (auto appended = append_update(document, options, document.bytes->size(), out); !appended)
    return std::unexpected(std::move(appended.error()));
  return out;
}

} // namespace folvex_cos::writer
