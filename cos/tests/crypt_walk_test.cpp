// The encryption walk over one object: which strings and streams it changes and how.
#include <string>

#include <gtest/gtest.h>

#include "folvex/cos/parser.h"
#include "folvex/cos/security.h"
#include "folvex/crypt/handler.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_crypt::Method;
using folvex_crypt::SecurityHandler;

// Reads one object from PDF syntax, starting at offset 0 and nesting depth 0. Text that does not
// parse fails the test, but a default Object comes back so that the caller can run on to its own
// checks.
Object parse(std::string_view text) {
  folvex_cos::parser::Lexer lex(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(text.data()),
                                    text.size()),
      0);
  auto parsed = lex.object_depth(0);
  EXPECT_TRUE(parsed) << text;
  return parsed ? std::move(*parsed) : Object();
}

// Builds the stream directly from a dictionary and raw bytes, so no stream syntax is parsed and
// /Length is not compared with the data: the ordinary stream below says 5 while its data has 16
// bytes. The dictionary text must parse to a dictionary, because as_dict() is dereferenced
// unchecked.
Object stream(std::string_view dict, std::string_view data) {
  Object d = parse(dict);
  return Object(folvex_cos::object::Stream::from_raw(
      *d.as_dict(), std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t *>(data.data()), data.size())));
}

// Copies the stored bytes without running any filter, which is what an encryption check has to
// compare. The object must be a stream.
std::string data_of(const Object &o) {
  const auto view = o.as_stream()->data.view();
  return std::string(view.begin(), view.end());
}

// Sets the handler's fields by hand, with a fixed 16-byte file key, so no password or /Encrypt
// dictionary is involved. Streams and strings both go through StdCF and therefore AES.
SecurityHandler aes_handler(bool encrypt_metadata) {
  SecurityHandler h;
  h.encrypt_dict.v = 4;
  h.encrypt_dict.r = 4;
  h.encrypt_dict.crypt_filters = {{"StdCF", Method::AesV2}};
  h.encrypt_dict.stmf = h.encrypt_dict.strf = "StdCF";
  h.encrypt_dict.encrypt_metadata = encrypt_metadata;
  h.file_key = folvex_crypt::Bytes(16, 0x5A);
  return h;
}

TEST(EncryptionWalk, StreamsLeftAloneKeepTheirBytes) {
  struct Case {
    std::string name;
    std::string dict;
    bool encrypt_metadata;
    // Whether encryption must alter the bytes; if so, the case is also decrypted again.
    bool changed;
  };
  // The two metadata cases share one dictionary and differ in the flag alone, so the flag decides
  // the result. In the Crypt filter cases a missing /Name has the same effect as Identity.
  const Case cases[] = {
      {"cross-reference stream", "<< /Type /XRef >>", true, false},
      {"metadata in the clear", "<< /Type /Metadata /Subtype /XML >>", false, false},
      {"encrypted metadata", "<< /Type /Metadata /Subtype /XML >>", true, true},
      {"Crypt filter naming Identity",
       "<< /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /Identity >> null] >>", true,
       false},
      {"Crypt filter without a name", "<< /Filter /Crypt >>", true, false},
      {"Crypt filter naming the standard filter",
       "<< /Filter /Crypt /DecodeParms << /Name /StdCF >> >>", true, true},
      {"ordinary stream", "<< /Length 5 >>", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SecurityHandler h = aes_handler(c.encrypt_metadata);
    const Object original = stream(c.dict, "some stream data");
    // The last argument picks the direction: false encrypts, true decrypts. Object number 4 and
    // generation 0 go into the key, so the decrypting call below must pass the same pair.
    auto sealed = folvex_cos::security::walk(original, h, 4, 0, false);
    ASSERT_TRUE(sealed);
    if (!c.changed) {
      EXPECT_EQ(data_of(*sealed), data_of(original));
      // Streams the handler never touches keep sharing the bytes they were read with.
      if (c.name == "cross-reference stream" || c.name == "metadata in the clear") {
        // Compares the buffer handles, not the contents, so an equal copy would fail here. The
        // Identity cases are held to equal bytes only.
        EXPECT_EQ(sealed->as_stream()->data.buffer, original.as_stream()->data.buffer);
      }
      continue;
    }
    // AES output carries a 16-byte initialization vector and padding, so 16 bytes of data cannot
    // come back unchanged.
    EXPECT_NE(data_of(*sealed), data_of(original));
    auto opened = folvex_cos::security::walk(*sealed, h, 4, 0, true);
    ASSERT_TRUE(opened);
    EXPECT_EQ(data_of(*opened), "some stream data");
  }
}

TEST(EncryptionWalk, StringsTurnHexWhenEncryptedAndKeepTheirFormWhenDecrypted) {
  const SecurityHandler h = aes_handler(true);
  // Strings sit at the top level, inside an array and inside a nested dictionary, so the walk has
  // to descend into both containers. The 5 and /N are there to show that other values pass
  // through.
  const Object original = parse("<< /A (literal) /B [<414243> 5 /N] /C << /D (deep) >> >>");
  auto sealed = folvex_cos::security::walk(original, h, 9, 2, false);
  ASSERT_TRUE(sealed);
  const Dict &d = *sealed->as_dict();
  // /A was read as a literal string; its encrypted bytes are binary, and the result is marked to
  // be written as hex.
  EXPECT_TRUE(d.get("A")->as_string()->hex);
  EXPECT_NE(d.get("A")->as_string()->bytes, "literal");
  EXPECT_EQ(d.get("B")->as_array()->at(1), Object(5));
  EXPECT_EQ(d.get("B")->as_array()->at(2), Object::name("N"));
  auto opened = folvex_cos::security::walk(*sealed, h, 9, 2, true);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->as_dict()->get("A")->as_string()->bytes, "literal");
  EXPECT_EQ(opened->as_dict()->get("C")->as_dict()->get("D")->as_string()->bytes, "deep");
  // The hex digits 41 42 43 are the bytes of ABC.
  EXPECT_EQ(opened->as_dict()->get("B")->as_array()->at(0).as_string()->bytes, "ABC");

  // Decrypting keeps the form the string was read in; the wrong object number gives garbage.
  Object literal = parse("(0123456789abcdef0123456789abcdef)");
  // The 32 characters fill two AES blocks, enough for an initialization vector and one block of
  // data. They were never encrypted, so just the form of the result is checked, not its content.
  auto kept = folvex_cos::security::walk(literal, h, 1, 0, true);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->as_string()->hex);
  // A wrong key is not reported as an error: the walk succeeds and the damage shows in the content
  // alone.
  auto wrong = folvex_cos::security::walk(*sealed, h, 10, 2, true);
  ASSERT_TRUE(wrong);
  EXPECT_NE(wrong->as_dict()->get("A")->as_string()->bytes, "literal");

  // Under AES a string shorter than one block decrypts to an empty string.
  auto short_string = folvex_cos::security::walk(parse("(short)"), h, 1, 0, true);
  ASSERT_TRUE(short_string);
  EXPECT_TRUE(short_string->as_string()->bytes.empty());
}

TEST(EncryptionWalk, VersionTwoIgnoresCryptFilterNames) {
  SecurityHandler h;
  h.encrypt_dict.v = 2;
  h.encrypt_dict.r = 3;
  // If version 2 honoured this name, the stream would stay in the clear and the inequality below
  // would fail.
  h.encrypt_dict.stmf = "Identity";
  h.file_key = folvex_crypt::Bytes(16, 0x11);
  const Object original = stream("<< >>", "content bytes");
  auto sealed = folvex_cos::security::walk(original, h, 3, 0, false);
  ASSERT_TRUE(sealed);
  EXPECT_NE(data_of(*sealed), "content bytes");
  // RC4 is a stream cipher and keeps the length at 13 bytes, where AES would have made the data
  // longer.
  EXPECT_EQ(data_of(*sealed).size(), std::string("content bytes").size()); // RC4
}

} // namespace
} // namespace folvex_cos_tests
