// Object values: numeric conversions, dictionary order, shared stream data, equality and the
// display texts of the layer's error.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace {

using folvex_cos::CosError;
using folvex_cos::bytes::Bytes;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::DictEntry;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// These are the values as_int is expected to clamp to when a finite real lies outside the 64-bit
// range.
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// The table covers three outcomes: an exact integer, a clamped one, or nullopt for fractions,
// non-finite reals and non-numeric kinds. A name or string holding "3" is not parsed as a number.
TEST(ObjectValues, AsIntTakesWholeFiniteRealsAndSaturates) {
  struct Case {
    const char* what;
    Object value;
    std::optional<std::int64_t> want;
  };
  // The boundary rows matter because i64_max has no exact double. 9223372036854775808.0 is one
  // above it and must clamp, since casting it directly would be undefined. Doubles just below 2^63
  // are 1024 apart, so 9223372036854774784 is the largest that converts exactly. Minus 2^63 is
  // itself i64_min.
  const Case cases[] = {
      {"integer", Object(std::int64_t{-42}), -42},
      {"whole real", Object(3.0), 3},
      {"negative zero", Object(-0.0), 0},
      {"fraction", Object(3.5), std::nullopt},
      {"small fraction", Object(-0.25), std::nullopt},
      {"nan", Object(std::nan("")), std::nullopt},
      {"infinity", Object(std::numeric_limits<double>::infinity()), std::nullopt},
      {"huge", Object(1e300), i64_max},
      {"huge negative", Object(-1e300), i64_min},
      {"two to the 63", Object(9223372036854775808.0), i64_max},
      {"minus two to the 63", Object(-9223372036854775808.0), i64_min},
      {"largest below 2^63", Object(9223372036854774784.0), 9223372036854774784},
      {"name", Object::name("3"), std::nullopt},
      {"string", Object::string("3"), std::nullopt},
      {"bool", Object(true), std::nullopt},
      {"null", Object(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both sides are optionals, so "no integer" stays distinct from the 0 that negative zero
    // gives.
    EXPECT_EQ(c.value.as_int(), c.want);
  }
}

// as_f64 widens integers and lets NaN and infinities through, where as_int refuses them. The other
// accessors do not convert between kinds, so an integer 4 is no reference and a string is no name.
TEST(ObjectValues, AsF64AndTheOtherAccessorsAnswerOnlyTheirKind) {
  EXPECT_EQ(Object(std::int64_t{7}).as_f64(), 7.0);
  // NaN never equals itself, so the value is taken out of the optional and tested with isnan.
  EXPECT_TRUE(std::isnan(*Object(std::nan("")).as_f64()));
  EXPECT_TRUE(std::isinf(*Object(-std::numeric_limits<double>::infinity()).as_f64()));
  EXPECT_EQ(Object(true).as_f64(), std::nullopt);
  EXPECT_EQ(Object(ObjRef{4, 1}).as_ref(), (ObjRef{4, 1}));
  EXPECT_EQ(Object(std::int64_t{4}).as_ref(), std::nullopt);
  EXPECT_EQ(Object::name("Type").as_name(), "Type");
  EXPECT_EQ(Object::string("Type").as_name(), std::nullopt);
  // The result is an optional that holds false, which differs from the empty optional a null
  // object gives on the next line.
  EXPECT_EQ(Object(false).as_bool(), false);
  EXPECT_EQ(Object().as_bool(), std::nullopt);
}

// The argument's type picks the kind: a bool is not widened to an integer, and the literal 1
// becomes neither a bool nor a real. Empty strings, names and containers keep their own kind
// instead of turning into null.
TEST(ObjectValues, KindsFollowTheDeclaredOrder) {
  EXPECT_EQ(Object().kind(), Object::Kind::Null);
  EXPECT_EQ(Object(true).kind(), Object::Kind::Bool);
  EXPECT_EQ(Object(1).kind(), Object::Kind::Integer);
  EXPECT_EQ(Object(1.0).kind(), Object::Kind::Real);
  EXPECT_EQ(Object::string("").kind(), Object::Kind::String);
  EXPECT_EQ(Object::name("").kind(), Object::Kind::Name);
  EXPECT_EQ(Object(Array{}).kind(), Object::Kind::Array);
  EXPECT_EQ(Object(Dict{}).kind(), Object::Kind::Dictionary);
  EXPECT_EQ(Object(Stream{}).kind(), Object::Kind::Stream);
  EXPECT_EQ(Object(ObjRef{}).kind(), Object::Kind::Reference);
}

// Builds a fresh dictionary on each call, so a test may change its own copy. The tests below rely
// on the order A, B, C and on the values 1, 2, 3.
Dict abc() {
  Dict d;
  d.set("A", Object(1));
  d.set("B", Object(2));
  d.set("C", Object(3));
  return d;
}

// Walks the stored entries without looking keys up, so the result shows their real order and would
// list a duplicated key twice.
std::vector<std::string> keys(const Dict& d) {
  std::vector<std::string> out;
  for (const auto& e : d.iter()) out.push_back(e.key);
  return out;
}

// Setting A overwrites the value in its first slot, while the unknown key D goes to the end. Four
// entries remain, not five.
TEST(DictOrder, SettingAnExistingKeyKeepsItsPlace) {
  Dict d = abc();
  d.set("A", Object::name("X"));
  d.set("D", Object(4));
  EXPECT_EQ(keys(d), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(*d.get("A"), Object::name("X"));
  EXPECT_EQ(d.size(), 4u);
}

// remove hands back the value it took out, or nullopt when the key is absent, so a second removal
// of B is harmless and reports nothing.
TEST(DictOrder, RemovingKeepsTheOrderOfTheOthers) {
  Dict d = abc();
  const auto removed = d.remove("B");
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, Object(2));
  EXPECT_EQ(keys(d), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(d.remove("B"), std::nullopt);
  EXPECT_FALSE(d.contains("B"));
  EXPECT_TRUE(d.contains("C"));
}

TEST(DictOrder, LookupsAndRemovalFindTheFirstOfDuplicatedKeys) {
  // Duplicates cannot come from the setters, but code that fills entries() directly may make them.
  Dict d;
  // Pushing onto entries() skips the search for an existing key that set makes, so both K entries
  // stay.
  d.entries().push_back(DictEntry{"K", Object(1)});
  d.entries().push_back(DictEntry{"K", Object(2)});
  EXPECT_EQ(d.int_value("K"), 1);
  // From here each call touches only the first K: the values go from 1, 2 to 9, 2, then removal
  // leaves 2 alone, and the write through get_mut turns that into 5.
  d.set("K", Object(9));
  EXPECT_EQ(d.iter()[0].value, Object(9));
  EXPECT_EQ(d.iter()[1].value, Object(2));
  d.remove("K");
  EXPECT_EQ(d.int_value("K"), 2);
  *d.get_mut("K") = Object(5);
  EXPECT_EQ(d.int_value("K"), 5);
}

TEST(DictOrder, TypedGettersLookAtTheFirstEntryOnly) {
  Dict d;
  d.set("I", Object(3.0));
  d.set("F", Object(3.5));
  d.set("N", Object::name("Page"));
  d.set("R", Object(ObjRef{12, 0}));
  d.set("S", Object::string("Page"));
  EXPECT_EQ(d.int_value("I"), 3);
  EXPECT_EQ(d.int_value("F"), std::nullopt);
  EXPECT_EQ(d.int_value("N"), std::nullopt);
  EXPECT_EQ(d.int_value("missing"), std::nullopt);
  EXPECT_EQ(d.name("N"), "Page");
  EXPECT_EQ(d.name("S"), std::nullopt);
  EXPECT_EQ(d.reference("R"), (ObjRef{12, 0}));
  EXPECT_EQ(d.reference("I"), std::nullopt);
  // The untyped lookups return pointers, null for an absent key, so they must be checked before
  // use.
  EXPECT_EQ(d.get("missing"), nullptr);
  EXPECT_EQ(d.get_mut("missing"), nullptr);
}

// The two dictionaries hold the same pairs, inserted in opposite order, to show that entry order
// is part of equality.
TEST(ObjectEquality, IsStructuralAndKindSensitive) {
  Dict ab;
  ab.set("A", Object(1));
  ab.set("B", Object(2));
  Dict ba;
  ba.set("B", Object(2));
  ba.set("A", Object(1));
  struct Case {
    const char* what;
    Object a, b;
    bool equal;
  };
  // Reals compare as doubles do, so NaN differs from itself and the two zeros are equal. Kind
  // counts before value, which keeps 1 and 1.0 apart, and a string's hex flag counts along with
  // its bytes.
  const Case cases[] = {
      {"integer and real", Object(1), Object(1.0), false},
      {"equal integers", Object(1), Object(std::int64_t{1}), true},
      {"nan", Object(std::nan("")), Object(std::nan("")), false},
      {"signed zeros", Object(0.0), Object(-0.0), true},
      {"hex flag", Object::string("a", true), Object::string("a", false), false},
      {"string bytes", Object::string("a"), Object::string("b"), false},
      {"name and string", Object::name("a"), Object::string("a"), false},
      {"reference generation", Object(ObjRef{1, 0}), Object(ObjRef{1, 1}), false},
      {"reference", Object(ObjRef{1, 2}), Object(ObjRef{1, 2}), true},
      {"dictionary order", Object(ab), Object(ba), false},
      {"same dictionary", Object(ab), Object(Dict(ab)), true},
      {"array length", Object(Array{Object(1)}), Object(Array{Object(1), Object()}), false},
      {"nested arrays", Object(Array{Object(Array{Object(1.5)})}),
       Object(Array{Object(Array{Object(1.5)})}), true},
      {"nulls", Object(), Object(), true},
      {"null and false", Object(), Object(false), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

TEST(ObjectEquality, StreamsCompareDictionaryAndViewedBytes) {
  const std::vector<std::uint8_t> raw = {'a', 'b', 'c'};
  const Stream one = Stream::from_raw(abc(), raw);
  const Stream two = Stream::from_raw(abc(), raw);
  // Each from_raw call makes its own buffer, so the equality checked next must come from the bytes
  // and not from a shared pointer.
  EXPECT_NE(one.data.buffer, two.data.buffer);
  EXPECT_EQ(Object(one), Object(two));
  // The copy has the same data as its source, so the changed A entry alone makes the streams
  // unequal.
  Stream other = two;
  other.dict.set("A", Object(9));
  EXPECT_NE(Object(one), Object(other));
  // Here the dictionaries match and only the bytes differ, "ab" against "abc".
  const Stream shorter = Stream::from_raw(abc(), std::span(raw).first(2));
  EXPECT_NE(Object(one), Object(shorter));
}

// Copying is cheap for the data but deep for the dictionary: after the edit the copy reads A as 7
// while the original still reads 1.
TEST(StreamData, CopyingAStreamSharesItsBufferAndCopiesItsDictionary) {
  const Object original(Stream::from_raw(abc(), std::vector<std::uint8_t>{1, 2, 3}));
  Object copy = original;
  EXPECT_EQ(copy.as_stream()->data.buffer, original.as_stream()->data.buffer);
  copy.as_stream_mut()->dict.set("A", Object(7));
  EXPECT_EQ(original.as_stream()->dict.int_value("A"), 1);
  EXPECT_EQ(copy.dict_or_stream_dict()->int_value("A"), 7);
}

// The Length entry stays 99 although two bytes are held. The byte count comes from the data's
// half-open range, 0 to 2, and from_raw does not bring the entry into line with it.
TEST(StreamData, FromRawLeavesTheDictionaryAlone) {
  Dict d;
  d.set("Length", Object(99));
  const Stream s = Stream::from_raw(d, std::vector<std::uint8_t>{1, 2});
  EXPECT_EQ(s.dict.int_value("Length"), 99);
  EXPECT_EQ(s.data.start, 0u);
  EXPECT_EQ(s.data.end, 2u);
  EXPECT_EQ(s.data.size(), 2u);
}

// A range counts only if start <= end <= the length of the bytes. One that breaks this is not
// clipped: 0 to 6 over five bytes reads as empty, not as "hello".
TEST(BytesView, InvalidRangesReadAsEmptyAndEqualAnyEmptyRange) {
  const Bytes whole = Bytes::from(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
  // The same bytes held outside any buffer read the same way.
  const std::string text = "hello";
  // With a null keeper nothing owns these bytes, so text has to outlive every view made from them.
  const Bytes elsewhere = Bytes::kept_by(
      nullptr, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  struct Case {
    const char* what;
    std::size_t start, end;
    std::string want;
  };
  const Case cases[] = {
      {"whole", 0, 5, "hello"},
      {"middle", 1, 3, "el"},
      {"empty", 2, 2, ""},
      {"end beyond buffer", 0, 6, ""},
      {"start beyond buffer", 9, 12, ""},
      {"inverted", 4, 1, ""},
  };
  const Bytes other_empty = Bytes::from(std::vector<std::uint8_t>{});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs each range over both storage forms, a buffer and an outside span with a null buffer,
    // which must follow the same range rules.
    for (const Bytes& b : {Bytes{whole.buffer, c.start, c.end},
                          Bytes{nullptr, c.start, c.end, elsewhere.outside}}) {
      const auto v = b.view();
      EXPECT_EQ(std::string(v.begin(), v.end()), c.want);
      // The size follows the view, not end minus start, which would wrap around for the inverted
      // range 4 to 1.
      EXPECT_EQ(b.size(), c.want.size());
      if (c.want.empty()) {
        EXPECT_EQ(b, other_empty);
      }
    }
  }
  EXPECT_TRUE(Bytes{}.empty());
}

// Bytes 1 to 3 of "xab" and 0 to 2 of "aby" both read "ab", so they are equal despite different
// offsets. The same range 0 to 2 on both gives "xa" and "ab", which differ.
TEST(BytesView, ComparesViewedBytesAcrossBuffers) {
  const Bytes a = Bytes::from(std::vector<std::uint8_t>{'x', 'a', 'b'});
  const Bytes b = Bytes::from(std::vector<std::uint8_t>{'a', 'b', 'y'});
  EXPECT_EQ((Bytes{a.buffer, 1, 3}), (Bytes{b.buffer, 0, 2}));
  EXPECT_NE((Bytes{a.buffer, 0, 2}), (Bytes{b.buffer, 0, 2}));
  EXPECT_EQ(a, a);
}

// Bytes viewed where their owner keeps them are neither copied nor let go while a view remains,
// and two such views of different bytes over the same range differ.
TEST(BytesView, OutsideBytesStayWithTheirKeeperAndCompareByContent) {
  auto owner = std::make_shared<const std::string>("abcdef");
  // A weak pointer watches the string's lifetime without prolonging it.
  const std::weak_ptr<const std::string> watch = owner;
  const auto span_of = [](const std::string& s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  Bytes held = Bytes::kept_by(owner, span_of(*owner));
  // Equal addresses prove that the view points into the owner's string and not at a copy.
  EXPECT_EQ(held.view().data(), span_of(*owner).data());
  const std::string other_text = "abcxyz";
  const Bytes other = Bytes::kept_by(nullptr, span_of(other_text));
  EXPECT_NE(held, other);
  // Cut to their first three bytes both views read "abc", so the range applies to outside bytes in
  // comparisons too.
  EXPECT_EQ((Bytes{nullptr, 0, 3, held.outside}), (Bytes{nullptr, 0, 3, other.outside}));
  EXPECT_EQ(held, Bytes::from(span_of("abcdef")));
  // The order of the releases is the point: the test's own pointer goes first, then held after its
  // keeper has been copied out, so that copy is the last owner. Only its reset lets the string go.
  owner.reset();
  std::shared_ptr<const void> keeper = held.keeper();
  held = Bytes{};
  EXPECT_FALSE(watch.expired()) << "the keeper's copy still holds the owner";
  EXPECT_EQ(Bytes{}.keeper(), nullptr);
  keeper.reset();
  EXPECT_TRUE(watch.expired());
}

// Each error is rendered twice, by message() and through fmt, and both must give the same text.
TEST(CosErrorText, EveryKindShowsItsText) {
  struct Case {
    CosError error;
    const char* want;
  };
  // The object number 4294967295 is the largest 32-bit value and shows that numbers print as
  // unsigned.
  const Case cases[] = {
      {CosError::not_pdf(), "not a PDF file (no %PDF- header)"},
      {CosError::syntax("unterminated array", 1234), "syntax error at byte 1234: unterminated array"},
      {CosError::missing(17), "object 17 is missing"},
      {CosError::not_dictionary(12, 0), "object 12 0 R is not a dictionary"},
      {CosError::not_dictionary(4294967295u, 65535), "object 4294967295 65535 R is not a dictionary"},
      {CosError::decode("unsupported filter: DCTDecode"),
       "stream data could not be decoded: unsupported filter: DCTDecode"},
      {CosError::password_required(), "the document is protected by a password"},
      {CosError::wrong_password(), "the password is incorrect"},
      {CosError::unsupported_security("revision 7"), "unsupported security: revision 7"},
      {CosError::poisoned(), "internal lock poisoned"},
      {CosError::read_only(),
       "this document was opened read-only with a decode limit and cannot be saved"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.want);
    EXPECT_EQ(fmt::format("{}", c.error), c.want);
  }
}

TEST(ObjRefDisplay, ShowsNumberGenerationAndR) {
  EXPECT_EQ(fmt::format("{}", ObjRef{12, 0}), "12 0 R");
  EXPECT_EQ(fmt::format("[{}]", ObjRef{7, 65535}), "[7 65535 R]");
  // Swapping number and generation must change the hash; a symmetric mix such as a plain sum would
  // make these two collide.
  EXPECT_NE(std::hash<ObjRef>{}(ObjRef{1, 0}), std::hash<ObjRef>{}(ObjRef{0, 1}));
  // The number is compared before the generation: by generation first, 5 would sort after 0.
  EXPECT_LT((ObjRef{1, 5}), (ObjRef{2, 0}));
}

TEST(QuotedForm, EscapesQuotesBackslashesAndControls) {
  using folvex_cos::object::quoted;
  EXPECT_EQ(quoted("12abc"), "\"12abc\"");
  EXPECT_EQ(quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(quoted("t\tn\nr\r"), "\"t\\tn\\nr\\r\"");
  EXPECT_EQ(quoted(std::string_view("\x01\x7f", 2)), "\"\\u{1}\\u{7f}\"");
  // The explicit length is needed because a view built from a plain literal would stop at the NUL
  // and be empty.
  EXPECT_EQ(quoted(std::string_view("\0", 1)), "\"\\0\"");
  EXPECT_EQ(quoted("\xC3\xA9"), "\"\xC3\xA9\"");       // valid UTF-8 stays
  EXPECT_EQ(quoted("a\xFF"), "\"a\xEF\xBF\xBD\"");     // invalid bytes become U+FFFD
}

}  // namespace
