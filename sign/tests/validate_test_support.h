#pragma once
// Appending a signature-like dictionary to a file with the project's incremental writer and
// filling its byte range and contents afterwards, as an outside signer would.
#include <cstdio>
#include <cstring>
#include <functional>

#include "folvex/cos/writer.h"
#include "signing_test_support.h"

namespace validate_test {

using namespace folvex_sign;

// The file with the dictionary (given /ByteRange and /Contents placeholders of `reserve` bytes)
// appended; `contents` makes the bytes of the gap from the two signed ranges.
inline Bytes with_signed_dictionary(
    const Bytes &input, folvex_cos::object::Dict dict, std::size_t reserve,
    const std::function<Bytes(ByteView, ByteView)> &contents,
    const std::function<void(folvex_cos::document::Document &, folvex_cos::object::ObjRef)>
        &link = {}) {
  using folvex_cos::object::Array;
  using folvex_cos::object::Object;
  auto doc = signing_test::open_bytes(input);
  dict.set("ByteRange", Object(Array{Object(0), Object(std::int64_t{1111111111}),
                                     Object(std::int64_t{2222222222}),
                                     Object(std::int64_t{3333333333})}));
  dict.set("Contents", Object::string(std::string(reserve, '\0'), true));
  const auto at_ref = doc.add(Object(std::move(dict)));
  if (link)
    link(doc, at_ref);
  folvex_cos::writer::WriteOptions write;
  write.object_streams = false;
  auto written = folvex_cos::writer::write_incremental(doc, write);
  EXPECT_TRUE(written);
  Bytes file = *written;
  const auto at = pdf::locate(file, reserve);
  EXPECT_TRUE(at) << at.error().message();
  const auto range = pdf::byte_range_text(at->contents_start, at->contents_end, file.size());
  std::memcpy(file.data() + at->byte_range, range->data(), range->size());
  const Bytes made =
      contents(ByteView(file).first(at->contents_start), ByteView(file).subspan(at->contents_end));
  EXPECT_LE(made.size(), reserve);
  for (std::size_t i = 0; i < made.size() && i < reserve; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", made[i]);
    file[at->contents_start + 1 + 2 * i] = static_cast<std::uint8_t>(two[0]);
    file[at->contents_start + 2 + 2 * i] = static_cast<std::uint8_t>(two[1]);
  }
  return file;
}

inline std::string hex_text(ByteView bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

} // namespace validate_test
