#pragma once
// Saving documents: the whole-file writer (renumbered, every object read twice before a byte is
// written, optionally packed into object streams), the incremental writer (an update appended to
// the bytes the document came from), and the pieces both share. These are the only ways a
// document becomes file bytes; neither writer changes the document it is given.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_cos::writer {

// The seed every caller passes: the letters TAMBERLY read as a big-endian number.
constexpr std::uint64_t standard_id_seed = 0x54414d4245524c59;

constexpr std::size_t max_objstm_objects = 100;         // objects per object stream
constexpr std::size_t max_objstm_data = 8388608;        // an object stream closes before 8 MiB
constexpr std::uint32_t max_saved_objects = 4294967294; // numbers left once 0 is reserved

struct WriteOptions {
  // Stored as the document information's /ModDate when present (made with pdf_date).
  std::optional<std::string> mod_date;
  // Called with the copy being written and mod_date once that is stamped, so that the dates of
  // the document's metadata packet can follow (the writer does not read XMP itself).
  std::function<void(document::Document &, std::string_view)> stamp_metadata;
  // Seed of the document-identifier hash.
  std::uint64_t id_seed = standard_id_seed;
  // Whole-file writes: object streams, a cross-reference stream and at least version 1.5; false
  // writes every object directly with a classic cross-reference table.
  bool object_streams = true;
};

// One cross-reference row.
struct Row {
  enum class Kind : std::uint8_t { Free, InUse, Compressed };
  Kind kind = Kind::Free;
  std::uint16_t gen = 0;    // Free, InUse
  std::uint64_t offset = 0; // InUse
  std::uint32_t stream = 0; // Compressed: the object stream's number
  std::uint32_t index = 0;  // Compressed: the position within it

  static Row free(std::uint16_t gen) { return {Kind::Free, gen, 0, 0, 0}; }
  static Row in_use(std::uint16_t gen, std::uint64_t offset) {
    return {Kind::InUse, gen, offset, 0, 0};
  }
  static Row compressed(std::uint32_t stream, std::uint32_t index) {
    return {Kind::Compressed, 0, 0, stream, index};
  }
  friend bool operator==(const Row &, const Row &) = default;
};

// Rows by object number, ascending.
using Rows = std::map<std::uint32_t, Row>;

// A complete new file of everything reachable from /Root, /Info and /Encrypt, renumbered densely
// from 1 in breadth-first order. Nothing is returned unless every object read the same twice.
std::expected<bytes::Buffer, CosError> write_full(const document::Document &document,
                                                  const WriteOptions &options);

// A whole file as the pieces it is written in, in order: bytes the writer made, and the data of
// large streams viewed where the document holds them (their buffers kept alive here), so that a
// file of many pictures is written out without first being gathered into one buffer.
struct FilePieces {
  std::vector<bytes::Buffer> made;
  std::vector<std::shared_ptr<const void>> kept;
  std::vector<std::span<const std::uint8_t>> pieces;

  std::uint64_t size() const;
  // The pieces in one buffer (moved out when the writer made the file in one piece).
  bytes::Buffer joined() &&;
};
// write_full's file in pieces: the same bytes, for callers that hand them to the disk.
std::expected<FilePieces, CosError> write_full_pieces(const document::Document &document,
                                                      const WriteOptions &options);

// The document's bytes unchanged, followed by its local edits and a cross-reference section of
// the kind the file ends with. New, repaired, re-secured and fully rewritten documents are
// written whole instead.
std::expected<bytes::Buffer, CosError> write_incremental(const document::Document &document,
                                                         const WriteOptions &options);
// Only what write_incremental appends to the document's bytes, its offsets counted from the start
// of the whole file, so that the unchanged bytes need not be copied to be written. None when the
// document is written whole instead.
std::expected<std::optional<bytes::Buffer>, CosError>
write_update(const document::Document &document, const WriteOptions &options);
// The file followed by an update in one new buffer.
bytes::Buffer with_update(std::span<const std::uint8_t> file, std::span<const std::uint8_t> update);

// The document that saving `before` incrementally leaves: `saved` is before's file unchanged
// with one update appended that holds exactly before's local edits. The new section tells where
// each object now is, so the rest of the file is not read again; the caches start empty. Fails
// when `saved` is not such a file, for the caller to open it whole instead.
// `Prefix::Known` is for a caller that made `saved` itself from before's very bytes and the
// update: only what follows them is read and checked.
enum class Prefix : bool { Compare, Known };
std::expected<document::Document, CosError>
after_appended_update(const document::Document &before, bytes::SharedBuffer saved,
                      Prefix prefix = Prefix::Compare);

// "D:YYYYMMDDHHmmSSZ" for seconds since 1970-01-01 00:00:00 UTC; never local time.
std::string pdf_date(std::int64_t seconds);

// --- Shared by both writers ---------------------------------------------------------------
// Sets /ModDate in the document information of the copy a writer works on (when a date is
// given), adding an information dictionary when the trailer has none.
void stamp_mod_date(document::Document &document, const WriteOptions &options);
// Leaves a two-element /ID alone; otherwise derives one from the seed and the source bytes.
// Documents made from no bytes get an identifier of their own on every call.
void ensure_id(object::Dict &trailer, std::uint64_t seed, std::span<const std::uint8_t> source);
// "xref", subsections of consecutive numbers and 20-byte rows; with_object0 puts the free row of
// object 0 first. Compressed rows have no table form and are left out.
void write_xref_table(bytes::Buffer &out, const Rows &rows, bool with_object0);
// A cross-reference stream numbered own_number (its own row is added at base + the current
// length), then startxref and %%EOF.
void write_xref_stream(bytes::Buffer &out, std::uint64_t base, const object::Dict &trailer,
                       Rows rows, std::uint32_t own_number);
// Every reference inside an object, depth first: dictionary values in entry order, array
// elements in order.
void collect_refs(const object::Object &object, std::vector<object::ObjRef> &out);

} // namespace folvex_cos::writer
