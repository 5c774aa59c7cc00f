/*
 * Checks the PDF object writer in three stages: exact output bytes, reading back with the
 * project's own parser, and reading by qpdf and mutool. The value list from round_trips() feeds
 * both the parser test and the qpdf test, so a case added there must suit both or be filtered out
 * before the qpdf file is built. Each entry pairs the value written with the value a reader should
 * return, because whole and non-finite reals come back as integers. build_file() wraps such values
 * in a complete one-page document, whose object numbers depend on the order in which objects are
 * added.
 */
#include "folvex/cos/serialize.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "folvex/cos/parser.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::bytes::Bytes;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;
namespace writer = folvex_cos::writer;

std::string text_of(const Buffer& b) { return std::string(b.begin(), b.end()); }

std::string serialized(const Object& o) {
  Buffer out;
  writer::serialize(o, out);
  return text_of(out);
}

Object dict_of(std::vector<std::pair<std::string, Object>> entries) {
  Dict d;
  // Keys are set in the order given, and the expected texts rely on the writer keeping that order.
  for (auto& [k, v] : entries) d.set(k, std::move(v));
  return Object(std::move(d));
}

std::string all_bytes() {
  std::string s;
  // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
  // never end.
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

std::expected<Object, folvex_cos::CosError> parse_text(std::string_view text) {
  // The lexer gets a view of the caller's characters, not a copy, so the text has to stay alive
  // during the call. One object is requested, and nothing here checks that the text ends after it.
  folvex_cos::parser::Lexer lexer(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return lexer.object();
}

// Equality that ignores which form a string was read in: another writer picks its own form.
bool same_ignoring_string_form(const Object& a, const Object& b) {
  // Equal kinds are settled first, so the matching accessor on b can be dereferenced below without
  // its own check. It also means an integer 612 and a real 612.0 count as different.
  if (a.kind() != b.kind()) return false;
  if (auto* s = a.as_string()) return s->bytes == b.as_string()->bytes;
  if (auto* arr = a.as_array()) {
    const Array& other = *b.as_array();
    if (arr->size() != other.size()) return false;
    for (std::size_t i = 0; i < arr->size(); ++i) {
      // Recursion is needed because a string may sit at any depth, and a plain == on the container
      // would compare the string forms again.
      if (!same_ignoring_string_form((*arr)[i], other[i])) return false;
    }
    return true;
  }
  if (a.kind() == Object::Kind::Dictionary) {
    const auto& x = a.as_dict()->iter();
    const auto& y = b.as_dict()->iter();
    if (x.size() != y.size()) return false;
    // Entries are compared by position, so the same keys in another order count as different.
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i].key != y[i].key || !same_ignoring_string_form(x[i].value, y[i].value)) return false;
    }
    return true;
  }
  return a == b;
}

// ---------------------------------------------------------------------------------------------
// Exact output

struct ExactCase {
  const char* what;
  Object value;
  std::string expected;
};

TEST(Serialize, WritesEachKindInCompactExactForm) {
  // The smallest subnormal is about 4.94e-324. The single digit 5 in the 324th decimal place is
  // enough to identify it, hence 323 zeros before it.
  const std::string tiny = "0." + std::string(323, '0') + "5";
  // The largest double is about 1.7976931348623157e308, a number of 309 digits: 17 significant
  // ones and 292 zeros. These are the shortest digits that read back, not the exact binary value.
  const std::string huge = "17976931348623157" + std::string(292, '0');
  // A string goes out as hex when it is flagged so or when more than a quarter of its bytes are
  // unprintable: 4 of 16 stays literal, 4 of 15 turns to hex. Tab, LF and CR count as printable.
  // Literals holding a zero byte pass their length explicitly, and some are split in two so that a
  // hex escape does not swallow the letters after it.
  const std::vector<ExactCase> cases = {
      {"null", Object(), "null"},
      {"true", Object(true), "true"},
      {"false", Object(false), "false"},
      {"zero", Object(0), "0"},
      {"negative", Object(-42), "-42"},
      {"int64 min", Object(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"int64 max", Object(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {"whole real", Object(3.0), "3"},
      {"negative zero", Object(-0.0), "0"},
      {"page width", Object(612.0), "612"},
      {"largest whole below 1e15", Object(999999999999999.0), "999999999999999"},
      {"1e15 is written in full", Object(1e15), "1000000000000000"},
      {"1.5e15", Object(1.5e15), "1500000000000000"},
      {"1e20 without exponent", Object(1e20), "100000000000000000000"},
      {"-1e20", Object(-1e20), "-100000000000000000000"},
      {"0.1", Object(0.1), "0.1"},
      {"2.5", Object(2.5), "2.5"},
      {"-0.75", Object(-0.75), "-0.75"},
      {"0.00000015", Object(0.00000015), "0.00000015"},
      {"1e-7", Object(1e-7), "0.0000001"},
      {"-1e-7", Object(-1e-7), "-0.0000001"},
      {"no fixed precision", Object(0.1 + 0.2), "0.30000000000000004"},
      {"third", Object(1.0 / 3.0), "0.3333333333333333"},
      {"smallest subnormal", Object(std::numeric_limits<double>::denorm_min()), tiny},
      {"largest double", Object(std::numeric_limits<double>::max()), huge},
      {"infinity", Object(std::numeric_limits<double>::infinity()), "0"},
      {"minus infinity", Object(-std::numeric_limits<double>::infinity()), "0"},
      {"not a number", Object(std::numeric_limits<double>::quiet_NaN()), "0"},
      {"empty string", Object::string(""), "()"},
      {"empty hex string", Object::string("", true), "<>"},
      {"hex flag wins over printable bytes", Object::string("AB", true), "<4142>"},
      {"two of four unprintable",
       Object::string(std::string("\x00\x01"
                                  "ab",
                                  4)),
       "<00016162>"},
      {"one of four unprintable",
       Object::string(std::string("a\x00"
                                  "bc",
                                  4)),
       "(a\\000bc)"},
      {"single zero byte", Object::string(std::string("\x00", 1)), "<00>"},
      {"exactly a quarter stays literal", Object::string("abcdefghijkl\b\f\v\x7f"),
       "(abcdefghijkl\\b\\f\\013\\177)"},
      {"more than a quarter goes hex", Object::string("abcdefghijk\b\f\v\x7f"),
       "<6162636465666768696A6B080C0B7F>"},
      {"tab, LF and CR are printable", Object::string("\t\n\r"), "(\\t\\n\\r)"},
      {"parentheses and backslash", Object::string("(a)\\"), "(\\(a\\)\\\\)"},
      {"line feed never raw", Object::string("line\nbreak"), "(line\\nbreak)"},
      {"high byte as octal", Object::string("caf\xe9"), "(caf\\351)"},
      {"name", Object::name("Type"), "/Type"},
      {"name with space", Object::name("A B"), "/A#20B"},
      {"hash in name", Object::name("#"), "/#23"},
      {"backslash in name kept", Object::name("a\\b"), "/a\\b"},
      {"high bytes in name", Object::name("\x80\xff"), "/#80#FF"},
      {"delimiters in name", Object::name("()<>[]{}/%"), "/#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
      {"control bytes in name", Object::name(std::string("\x00\x1f\x7f", 3)), "/#00#1F#7F"},
      {"printable edges in name", Object::name("!~"), "/!~"},
      {"empty name", Object::name(""), "/"},
      {"empty array", Object(Array{}), "[]"},
      {"array", Object(Array{Object(1), Object::name("A"), Object::string("x"), Object(Array{})}),
       "[1 /A (x) []]"},
      {"empty dictionary", Object(Dict{}), "<<>>"},
      {"dictionary", dict_of({{"Type", Object::name("Pages")}, {"Count", Object(3)}}),
       "<</Type /Pages/Count 3>>"},
      {"value then next key adjacent",
       dict_of({{"Count", Object(3)}, {"Kids", Object(Array{Object(ObjRef{1, 0})})}}),
       "<</Count 3/Kids [1 0 R]>>"},
      {"nested dictionary", dict_of({{"A", dict_of({{"B", Object()}})}}), "<</A <</B null>>>>"},
      {"reference", Object(ObjRef{12, 0}), "12 0 R"},
      {"largest reference", Object(ObjRef{4294967295u, 65535}), "4294967295 65535 R"},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(serialized(c.value), c.expected);
  }
}

TEST(Serialize, AppendsWithoutTouchingEarlierBytes) {
  // Starts from a filled buffer to show that the three writers append and do not clear. No
  // separator is needed between 1 and /N, since the slash itself ends the number.
  Buffer out = {'x', 'y'};
  writer::serialize(Object(1), out);
  writer::write_name("N", out);
  writer::write_dict(Dict{}, out);
  EXPECT_EQ(text_of(out), "xy1/N<<>>");
}

TEST(Serialize, SameObjectAlwaysGivesSameBytes) {
  Object o =
      dict_of({{"R", Object(0.1)}, {"S", Object::string("\xff\xfe")}, {"N", Object::name("a b")}});
  Object copy = o;
  // The first comparison uses two separately held objects, the second one object written twice, so
  // neither identity nor an earlier write may affect the bytes.
  EXPECT_EQ(serialized(o), serialized(copy));
  EXPECT_EQ(serialized(o), serialized(o));
}

TEST(Serialize, StreamLengthIsTheActualByteCountInPlace) {
  struct Case {
    const char* what;
    Dict dict;
    Bytes data;
    std::string expected;
  };
  // Length is set before Filter here, so the expected text can show that the corrected value stays
  // in first position instead of moving to the end.
  Dict indirect_length;
  indirect_length.set("Length", Object(ObjRef{5, 0}));
  indirect_length.set("Filter", Object::name("FlateDecode"));
  Dict no_length;
  no_length.set("Filter", Object::name("FlateDecode"));
  Dict wrong_length;
  wrong_length.set("Length", Object(99));

  // Bytes takes a start and an exclusive end: 1 to 4 of abcde is bcd, three bytes. The ranges 4 to
  // 1 and 2 to 50 do not fit the five-byte buffer and yield no data at all, not a clamped part,
  // and Length has to agree with that by being 0.
  auto buffer = std::make_shared<const Buffer>(Buffer{'a', 'b', 'c', 'd', 'e'});
  const std::vector<Case> cases = {
      {"indirect length replaced where it stands", indirect_length,
       Bytes::from(Buffer{'a', 'b', 'c'}),
       "<</Length 3/Filter /FlateDecode>>\nstream\nabc\nendstream"},
      {"missing length appended", no_length, Bytes::from(Buffer{'x'}),
       "<</Filter /FlateDecode/Length 1>>\nstream\nx\nendstream"},
      {"wrong length corrected", wrong_length, Bytes::from(Buffer{}),
       "<</Length 0>>\nstream\n\nendstream"},
      {"view into a shared buffer", wrong_length, Bytes{buffer, 1, 4},
       "<</Length 3>>\nstream\nbcd\nendstream"},
      {"inverted range writes no data", wrong_length, Bytes{buffer, 4, 1},
       "<</Length 0>>\nstream\n\nendstream"},
      {"range past the buffer writes no data", wrong_length, Bytes{buffer, 2, 50},
       "<</Length 0>>\nstream\n\nendstream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s{c.dict, c.data};
    Object stream{s};
    EXPECT_EQ(serialized(stream), c.expected);
    // The stored dictionary is left as it was.
    EXPECT_EQ(stream.as_stream()->dict, c.dict);
  }
}

TEST(Serialize, WriteIndirectFramesTheObject) {
  Buffer out;
  writer::write_indirect(7, 2, dict_of({{"A", Object(1)}}), out);
  // The closing line feed matters to build_file(), which takes the buffer size after one object as
  // the offset of the next.
  EXPECT_EQ(text_of(out), "7 2 obj\n<</A 1>>\nendobj\n");
}

// ---------------------------------------------------------------------------------------------
// Reading back

struct RoundTrip {
  const char* what;
  Object value;
  Object expected;  // what a reader gives back: whole reals come back as integers
};

std::vector<RoundTrip> round_trips() {
  std::vector<RoundTrip> cases;
  // Adds a case whose value should come back unchanged, in kind and string form as well.
  auto same = [&](const char* what, Object o) { cases.push_back({what, o, o}); };
  same("null", Object());
  same("bool", Object(true));
  same("int64 min", Object(std::numeric_limits<std::int64_t>::min()));
  same("int64 max", Object(std::numeric_limits<std::int64_t>::max()));
  same("0.1", Object(0.1));
  same("1e-7", Object(1e-7));
  same("-1e-300", Object(-1e-300));
  same("smallest subnormal", Object(std::numeric_limits<double>::denorm_min()));
  same("largest double", Object(std::numeric_limits<double>::max()));
  // Written as 21 digits without a point, which is past the int64 maximum of about 9.22e18, so the
  // parser falls back to a real.
  same("1e20 reads as a real", Object(1e20));
  // 612.0 is written as 612, and nothing in that text tells a reader it was once a real.
  cases.push_back({"whole real reads as integer", Object(612.0), Object(612)});
  cases.push_back({"negative zero reads as integer zero", Object(-0.0), Object(0)});
  cases.push_back({"1e15 reads as integer", Object(1e15), Object(std::int64_t{1000000000000000})});
  cases.push_back(
      {"infinity reads as zero", Object(std::numeric_limits<double>::infinity()), Object(0)});
  cases.push_back(
      {"NaN reads as zero", Object(std::numeric_limits<double>::quiet_NaN()), Object(0)});

  same("every byte in a name", Object::name(all_bytes()));
  // Each byte stands between two letters, so a delimiter left unescaped would end the name early
  // and lose the z. A space, for example, has to be written as /a#20z.
  for (int b : std::initializer_list<int>{0, 0x09, 0x20, '#', '%', '(', ')', '/', '<', '>', '[',
                                          ']', '{', '}', '\\', 0x7f, 0x80, 0xff}) {
    std::string n = "a";
    n.push_back(static_cast<char>(b));
    n += "z";
    cases.push_back({"hostile name byte", Object::name(n), Object::name(n)});
  }
  // The # must itself be escaped, giving /A#2342. Written raw, #42 would be read as the letter B.
  same("name that looks like an escape", Object::name("A#42"));
  same("name that looks like a number", Object::name("123"));

  // Of the 256 bytes, 158 are unprintable: 29 control bytes besides tab, LF and CR, then 0x7F and
  // the 128 high bytes. That is well over a quarter, so the reader sees a hex string and the
  // expected value carries the hex flag.
  cases.push_back({"every byte in a string is written hex", Object::string(all_bytes()),
                   Object::string(all_bytes(), true)});
  same("unbalanced parentheses", Object::string(")))((("));
  same("backslashes and escapes as text", Object::string("\\n\\r\\\\(\\"));
  // A PDF reader turns a raw CR or CR LF inside a literal string into a single LF, so unescaped
  // line ends would not survive.
  same("raw CR LF survive as escapes", Object::string("a\r\nb\rc\n"));
  // An octal escape takes at most three digits, so the writer must use all three: \001 followed by
  // 234567. A short \1 would be read together with the next digits as \123, the letter S.
  same("octal-looking digits after a control byte", Object::string("x\x01"
                                                                   "234567"));
  same("high bytes mostly printable", Object::string("na\xefve caf\xe9"));
  same("hex flag kept", Object::string("plain text", true));
  // Without its own escape, the last backslash would escape the closing parenthesis and leave the
  // string open.
  same("string ending in backslash", Object::string("end\\"));

  Dict stream_dict;
  stream_dict.set("Length", Object(ObjRef{9, 0}));
  stream_dict.set("Type", Object::name("XObject"));
  Dict nested;
  nested.set("Kids", Object(Array{Object(ObjRef{1, 0}), Object(ObjRef{4294967295u, 65535})}));
  nested.set("A B", Object::string("(x)"));
  nested.set("", Object(Array{Object(-0.5), Object(Array{}), Object(Dict{})}));
  // This is a plain dictionary without stream data, so its Length has to stay a reference and not
  // be replaced by a count.
  nested.set("Inner", Object(stream_dict));
  same("nested containers", Object(nested));
  return cases;
}

TEST(Serialize, ParserReadsBackWhatWasWritten) {
  for (const RoundTrip& c : round_trips()) {
    SCOPED_TRACE(c.what);
    // Kept in a variable because the parser reads from a view of it, and the failure messages
    // print it.
    std::string text = serialized(c.value);
    auto parsed = parse_text(text);
    ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error().message();
    EXPECT_TRUE(*parsed == c.expected) << text;
  }
}

TEST(Serialize, RandomRealsAreShortestAndExact) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937_64 rng(20240611);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns spread over the whole exponent range, which random reals from an
    // interval would not. About one pattern in 2048 is an infinity or NaN and is skipped, as those
    // are written as 0.
    std::uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    // Also values of everyday size, where most content numbers live.
    if (i % 2 == 0) value = std::ldexp(std::fmod(value, 1.0), static_cast<int>(rng() % 80) - 40);
    std::string text = serialized(Object(value));
    SCOPED_TRACE(text);
    // PDF numbers have no exponent notation, so even values near 1e300 must be spelled out in
    // digits.
    ASSERT_EQ(text.find_first_of("eE+"), std::string::npos);

    // Exact: an independent reader gives the same double (negative zero comes back as 0).
    double read = std::strtod(text.c_str(), nullptr);
    // Negative zero passes as well, since -0.0 == 0.0 for doubles.
    ASSERT_EQ(read, value);
    auto parsed = parse_text(text);
    ASSERT_TRUE(parsed.has_value());
    // Compared as a double because whole values are parsed as integers and would differ in kind.
    ASSERT_EQ(parsed->as_f64(), value == 0 ? 0.0 : value);

    // Shortest: one significant digit fewer, correctly rounded, no longer reads back.
    std::string digits;
    for (char c : text) {
      if (c >= '0' && c <= '9') digits.push_back(c);
    }
    // Zeros at either end only place the decimal point. For -0.00125 the digits are 000125, the
    // first nonzero is at 3 and the last at 5, which makes three significant digits.
    auto first = digits.find_first_not_of('0');
    auto last = digits.find_last_not_of('0');
    // A zero value has no significant digit to take away. It is left out of the count.
    if (first == std::string::npos) continue;
    int significant = static_cast<int>(last - first + 1);
    // %.*e prints one digit before the point, so a precision of significant - 2 gives one digit
    // fewer in total: three digits become a precision of 1, which prints two. A single digit
    // cannot be shortened, and the precision of -1 would be treated as if none were given.
    if (significant > 1) {
      char shorter[64];
      std::snprintf(shorter, sizeof shorter, "%.*e", significant - 2, value);
      ASSERT_NE(std::strtod(shorter, nullptr), value) << shorter;
    }
    ++checked;
  }
  // Guards against a loop that skips nearly everything. Half of the 20000 rounds keep only the
  // fraction, and close to half of those are 0 because doubles from 2^52 up are whole. That leaves
  // roughly 15200, only a little above this limit.
  EXPECT_GT(checked, 15000);
}

// ---------------------------------------------------------------------------------------------
// An outside reader

// A one-page file whose every object was written by us, followed by the given value objects.
struct BuiltFile {
  Buffer bytes;
  // Object numbers in the order of the values passed in, so index i here belongs to index i there.
  std::vector<std::uint32_t> value_numbers;
};

BuiltFile build_file(const std::vector<RoundTrip>& values) {
  BuiltFile file;
  Buffer& out = file.bytes;
  const std::string header = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  out.assign(header.begin(), header.end());
  std::vector<std::size_t> offsets;
  // The offset is noted before writing, so it points at the object's first byte. The number is the
  // count of offsets so far, which makes objects run from 1 without gaps and keeps the table below
  // in step.
  auto add = [&](const Object& o) {
    offsets.push_back(out.size());
    auto num = static_cast<std::uint32_t>(offsets.size());
    writer::write_indirect(num, 0, o, out);
    return num;
  };

  // References are typed in by number before their targets exist, so the next six calls must keep
  // their order: catalog 1, page tree 2, page 3, contents 4, font 5, length 6. An object inserted
  // among them would shift the rest.
  add(dict_of({{"Type", Object::name("Catalog")}, {"Pages", Object(ObjRef{2, 0})}}));
  add(dict_of({{"Type", Object::name("Pages")},
               {"Kids", Object(Array{Object(ObjRef{3, 0})})},
               {"Count", Object(1)}}));
  add(dict_of({{"Type", Object::name("Page")},
               {"Parent", Object(ObjRef{2, 0})},
               {"MediaBox", Object(Array{Object(0), Object(0), Object(612.0), Object(791.5)})},
               {"Contents", Object(ObjRef{4, 0})},
               {"Resources", dict_of({{"Font", dict_of({{"F 1", Object(ObjRef{5, 0})}})}})}}));
  // The font is stored under the key F 1, which is written as /F#201. The content stream is raw
  // text that the writer does not escape, so it has to spell the name that way itself.
  const std::string content = "BT /F#201 12 Tf 72 720 Td (Hello \\(world\\)) Tj ET";
  Dict content_dict;
  content_dict.set("Length", Object(ObjRef{6, 0}));  // replaced by the direct count
  add(Object(Stream::from_raw(content_dict, Buffer(content.begin(), content.end()))));
  add(dict_of({{"Type", Object::name("Font")},
               {"Subtype", Object::name("Type1")},
               {"BaseFont", Object::name("Helvetica")}}));
  add(Object(static_cast<std::int64_t>(content.size())));
  // Test values come last, from object 7 on, so they do not disturb the fixed numbers.
  for (const RoundTrip& v : values) file.value_numbers.push_back(add(v.value));

  std::size_t xref = out.size();
  // Entry 0 is the head of the free list and has no object behind it, hence one more entry than
  // there are offsets.
  std::string table = fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  // Each row must be exactly 20 bytes, including the space before the line feed, because readers
  // find an entry by multiplying its number by 20.
  for (std::size_t off : offsets) table += fmt::format("{:010} 00000 n \n", off);
  out.insert(out.end(), table.begin(), table.end());
  std::string trailer = "trailer\n";
  out.insert(out.end(), trailer.begin(), trailer.end());
  writer::serialize(dict_of({{"Size", Object(static_cast<std::int64_t>(offsets.size() + 1))},
                             {"Root", Object(ObjRef{1, 0})}}),
                    out);
  // Gives the position of the word xref, taken before the table was appended.
  std::string tail = fmt::format("\nstartxref\n{}\n%%EOF\n", xref);
  out.insert(out.end(), tail.begin(), tail.end());
  return file;
}

TEST(Serialize, QpdfAcceptsAFileOfSerialisedObjects) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  std::vector<RoundTrip> values = round_trips();
  // Left out are values beyond what qpdf holds, about which it rightly warns: a NUL byte in a
  // name, object numbers past its int range, and whole reals past 2^63, which are written as
  // digits alone and so read by qpdf as an overflowing integer.
  std::erase_if(values, [](const RoundTrip& v) {
    auto name = v.value.as_name();
    if (name && name->find('\0') != std::string_view::npos) return true;
    std::string text = serialized(v.value);
    // The text is searched, not the object, because the large reference may be buried in an array
    // or dictionary. This drops the nested containers case.
    if (text.find("4294967295") != std::string::npos) return true;
    // Infinities stay in, since they are written as 0. The integer int64 minimum also has
    // magnitude 2^63 but is not of kind Real, so it is kept too.
    return v.value.kind() == Object::Kind::Real && std::fabs(*v.value.as_f64()) >= 0x1p63 &&
           std::isfinite(*v.value.as_f64());
  });
  // Built only after the filtering, so that value_numbers and values line up in the loop below.
  BuiltFile built = build_file(values);
  folvex_testing::TempDir dir;
  auto path = dir / "serialised.pdf";
  folvex_testing::write_file(path, built.bytes);

  auto check = folvex_testing::run_tool({"qpdf", "--check", path.string()}, true);
  // qpdf also exits with a nonzero status for mere warnings, so zero means it had neither warnings
  // nor errors.
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;

  auto data =
      folvex_testing::run_tool({"qpdf", "--show-object=4", "--raw-stream-data", path.string()});
  // An exact match shows that the written Length covers the data and nothing of the framing around
  // it.
  EXPECT_EQ(data.output, "BT /F#201 12 Tf 72 720 Td (Hello \\(world\\)) Tj ET");

  // qpdf reads each value and writes it again in its own syntax; reading that gives the value.
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i].what);
    auto shown = folvex_testing::run_tool(
        {"qpdf", fmt::format("--show-object={}", built.value_numbers[i]), path.string()}, true);
    ASSERT_EQ(shown.exit_code, 0) << shown.output;
    auto name = values[i].value.as_name();
    if (name && name->find('#') != std::string_view::npos) {
      // qpdf prints '#' in names unescaped, so its text is the raw name (all of these names are
      // otherwise plain).
      EXPECT_EQ(shown.output, fmt::format("/{}\n", *name));
      continue;
    }
    auto parsed = parse_text(shown.output);
    ASSERT_TRUE(parsed.has_value()) << shown.output;
    // Compared with expected rather than value, because a real such as 612.0 reaches qpdf as 612
    // and is shown as an integer.
    EXPECT_TRUE(same_ignoring_string_form(*parsed, values[i].expected)) << shown.output;
  }
}

TEST(Serialize, MutoolDrawsTheSerialisedPage) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  // No extra values are needed: the six fixed objects already make a drawable page.
  BuiltFile built = build_file({});
  folvex_testing::TempDir dir;
  auto path = dir / "page.pdf";
  folvex_testing::write_file(path, built.bytes);
  auto text =
      folvex_testing::run_tool({"mutool", "draw", "-q", "-F", "txt", "-o", "-", path.string()});
  EXPECT_EQ(text.exit_code, 0);
  // The text appears only if the reader gets from the catalog to the page and its contents and
  // undoes the escaped parentheses.
  EXPECT_NE(text.output.find("Hello (world)"), std::string::npos) << text.output;
}

}  // namespace
