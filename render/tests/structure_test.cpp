// Object access for inspection over the object layer (LazyStructure) and over the platform's
// object model (ModelStructure), on small files written object by object.
#include "folvex/render/inspect/structure.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/testing/testing.h"

namespace folvex_render::structure {
namespace {

using folvex_cos::bytes::SharedBuffer;
using folvex_cos::document::Document;
namespace cos = folvex_cos::object;

constexpr std::uint64_t stream_limit = 268435456;

struct Obj {
  std::uint32_t num;
  std::uint16_t gen;
  std::string body;
};

// A classic file with an xref table over 0..highest number (gaps free) and the given trailer
// entries besides /Size.
SharedBuffer make_file(const std::vector<Obj>& objects,
                       const std::string& trailer = "/Root 1 0 R") {
  std::string out = "%PDF-1.7\n";
  std::uint32_t highest = 0;
  for (const Obj& o : objects) highest = std::max(highest, o.num);
  std::vector<std::pair<std::size_t, std::uint16_t>> at(highest + 1, {0, 65535});
  for (const Obj& o : objects) {
    at[o.num] = {out.size(), o.gen};
    out += fmt::format("{} {} obj\n{}\nendobj\n", o.num, o.gen, o.body);
  }
  std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n", highest + 1);
  for (std::uint32_t n = 0; n <= highest; ++n) {
    bool used = at[n].first != 0;
    out +=
        fmt::format("{:010} {:05} {} \n", used ? at[n].first : 0, at[n].second, used ? 'n' : 'f');
  }
  out +=
      fmt::format("trailer\n<< /Size {} {} >>\nstartxref\n{}\n%%EOF\n", highest + 1, trailer, xref);
  return std::make_shared<const std::vector<std::uint8_t>>(out.begin(), out.end());
}

Document open_doc(const SharedBuffer& bytes, std::optional<std::string> password = {}) {
  auto doc = Document::open_with_stream_limit(bytes, std::move(password), stream_limit);
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().message());
  if (!doc) return Document();
  EXPECT_TRUE(doc->notes->empty()) << "fixture needed repair: " << doc->notes->front();
  return std::move(*doc);
}

LazyStructure lazy(const SharedBuffer& bytes, std::optional<std::string> password = {}) {
  auto s = LazyStructure::build(open_doc(bytes, std::move(password)));
  EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().message());
  if (!s) return std::move(*LazyStructure::build(Document()));
  return std::move(*s);
}

ModelStructure model(const SharedBuffer& bytes, std::optional<std::string> password = {},
                     std::uint64_t cap = model_stream_cap) {
  auto s = ModelStructure::open(bytes, std::move(password), cap);
  EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().message());
  if (s) return std::move(*s);
  auto fallback = ModelStructure::open(make_file({{1, 0, "<< >>"}}), {}, model_stream_cap);
  if (!fallback) std::abort();  // the model reads nothing at all
  return std::move(*fallback);
}

SharedBuffer from_corpus(const std::string& name) {
  auto data = folvex_testing::read_file(folvex_testing::corpus_dir() / "qpdf" / name);
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
}

std::string error_text(const auto& result) {
  return result ? "(success)" : result.error().message();
}

std::string nested(int levels) {  // levels dictionaries, the innermost holding /V 1
  std::string s = "/V 1";
  for (int i = 1; i < levels; ++i) s = fmt::format("/A << {} >>", s);
  return fmt::format("<< {} >>", s);
}

// --- Values and conversion -------------------------------------------------------------------

TEST(StructureConvertTest, ObjectLayerValuesMapOntoTheModel) {
  cos::Dict inner;
  inner.set("Z", cos::Object(1));
  inner.set("A", cos::Object(2));  // order kept, not sorted
  struct Case {
    const char* name;
    cos::Object in;
    Object out;
  };
  std::vector<Case> cases = {
      {"null", cos::Object(), Object()},
      {"bool", cos::Object(true), Object(true)},
      {"integer keeps 64 bits", cos::Object(std::int64_t{1} << 40), Object(std::int64_t{1} << 40)},
      {"real narrowed", cos::Object(0.1), Object(0.1f)},
      {"real just past float range rounds down", cos::Object(3.4028235e38),
       Object(std::numeric_limits<float>::max())},
      {"real far past float range", cos::Object(-1e300),
       Object(-std::numeric_limits<float>::infinity())},
      {"literal string", cos::Object::string(std::string_view("a\0b", 3), false),
       Object::string(std::string_view("a\0b", 3), false)},
      {"hex string keeps its form", cos::Object::string("\xff", true),
       Object::string("\xff", true)},
      {"name", cos::Object::name("A#20B"), Object::name("A#20B")},
      {"reference", cos::Object(cos::ObjRef{7, 3}), Object(ObjectId{7, 3})},
      {"array", cos::Object(cos::Array{cos::Object(1), cos::Object::name("N")}),
       Object(Array{Object(1), Object::name("N")})},
  };
  Dictionary expected;
  expected.set("Z", Object(1));
  expected.set("A", Object(2));
  cases.push_back({"dictionary in order", cos::Object(inner), Object(expected)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = convert(c.in, 0);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.out);
  }
  ASSERT_EQ(convert(cos::Object(inner), 0)->as_dictionary()->entries()[0].key, "Z");
}

TEST(StructureConvertTest, StreamsKeepTheirRawBytes) {
  cos::Dict dict;
  dict.set("Filter", cos::Object::name("ASCIIHexDecode"));
  cos::Stream s = cos::Stream::from_raw(dict, std::vector<std::uint8_t>{'4', '8', '6', '9', '>'});
  auto got = convert(cos::Object(s), 0);
  ASSERT_TRUE(got.has_value());
  ASSERT_NE(got->as_stream(), nullptr);
  EXPECT_EQ(got->as_stream()->data, (std::vector<std::uint8_t>{'4', '8', '6', '9', '>'}));
  auto plain = decoded(*got->as_stream(), 1024);
  ASSERT_TRUE(plain.has_value()) << error_text(plain);
  EXPECT_EQ(*plain, (std::vector<std::uint8_t>{'H', 'i'}));

  // A data range that ends before it starts, or past the buffer, copies nothing.
  cos::Stream broken = s;
  broken.data.start = 4;
  broken.data.end = 2;
  EXPECT_TRUE(convert(cos::Object(broken), 0)->as_stream()->data.empty());
  broken.data.start = 0;
  broken.data.end = 99;
  EXPECT_TRUE(convert(cos::Object(broken), 0)->as_stream()->data.empty());
}

TEST(StructureConvertTest, DepthLimitCountsArraysOnceAndDictionariesTwice) {
  cos::Object deep(cos::Array{});  // 100 arrays: the innermost at depth 99 converts at depth 0
  for (int i = 0; i < 99; ++i) deep = cos::Object(cos::Array{deep});
  EXPECT_TRUE(convert(deep, 0).has_value());
  EXPECT_TRUE(convert(deep, 1).has_value());  // innermost at depth 100
  auto failed = convert(deep, 2);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(),
            "object graph traversal reached the nesting-depth limit, may indicate a reference "
            "cycle");
  EXPECT_FALSE(convert_dict(cos::Dict(), 101).has_value());
  EXPECT_TRUE(convert_dict(cos::Dict(), 100).has_value());
}

TEST(StructureConvertTest, DictionaryLookupsNameTheMissingKey) {
  Dictionary d;
  d.set("Type", Object::name("Page"));
  d.set("Count", Object(3));
  EXPECT_EQ(*d.type_name(), "Page");
  EXPECT_EQ(error_text(d.get("Kids")), "missing key /Kids");
  Dictionary untyped;
  untyped.set("Type", Object(3));
  EXPECT_EQ(error_text(untyped.type_name()),
            "object has wrong type; expected type Name but found type Integer");
  EXPECT_EQ(error_text(Dictionary().type_name()), "missing key /Type");
}

// --- Lookups ---------------------------------------------------------------------------------

const std::vector<Obj> basic = {
    {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
    {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
    {5, 2, "<< /Generation 2 >>"},
    {6, 0, "<< /Length 11 /Filter /ASCIIHexDecode >>\nstream\n48656C6C6F>\nendstream"},
};

std::vector<Obj> with(std::vector<Obj> objects, const std::vector<Obj>& more) {
  objects.insert(objects.end(), more.begin(), more.end());
  return objects;
}

TEST(StructureLookupTest, GenerationMustMatchTheTableOrTheLocalEdit) {
  SharedBuffer file = make_file(basic);
  Document doc = open_doc(file);
  Document edited = doc.clone();
  Dictionary expected;
  expected.set("Generation", Object(2));
  {
    auto s = std::move(*LazyStructure::build(doc));
    ASSERT_TRUE(s.get_object({5, 2}).has_value());
    EXPECT_EQ(**s.get_object({5, 2}), Object(expected));
    EXPECT_EQ(error_text(s.get_object({5, 0})), "object ID 5 0 not found");
    EXPECT_EQ(error_text(s.get_object({4, 0})), "object ID 4 0 not found");  // free
    EXPECT_EQ(error_text(s.get_object({99, 0})), "object ID 99 0 not found");
    EXPECT_FALSE(s.conversion_failed());
  }
  {
    edited.set(5, 3, cos::Object(cos::Dict()));
    auto s = std::move(*LazyStructure::build(edited));
    EXPECT_TRUE(s.get_object({5, 3}).has_value());
    EXPECT_EQ(error_text(s.get_object({5, 2})), "object ID 5 2 not found");
  }
  {
    ModelStructure m = model(file);
    EXPECT_EQ(**m.get_object({5, 2}), Object(expected));
    EXPECT_EQ(error_text(m.get_object({5, 0})), "object ID 5 0 not found");
    EXPECT_EQ(error_text(m.get_object({99, 0})), "object ID 99 0 not found");
  }
}

TEST(StructureLookupTest, StoredReferencesFollowedOnlyByTheModel) {
  SharedBuffer file = make_file(with(basic, {{7, 0, "5 2 R"}}));
  LazyStructure s = lazy(file);
  ModelStructure m = model(file);
  EXPECT_EQ(**s.get_object({7, 0}), Object(ObjectId{5, 2}));
  ASSERT_TRUE(m.get_object({7, 0}).has_value());
  EXPECT_EQ((*m.get_object({7, 0}))->kind(), ObjectKind::Dictionary);
  for (const Structure* st :
       {static_cast<const Structure*>(&s), static_cast<const Structure*>(&m)}) {
    auto d = st->dereference(Object(ObjectId{7, 0}));
    ASSERT_TRUE(d.has_value()) << error_text(d);
    EXPECT_EQ(d->object->kind(), ObjectKind::Dictionary);
    Object direct(3);
    auto same = st->dereference(direct);
    EXPECT_EQ(same->object, &direct);
    EXPECT_FALSE(same->id.has_value());
    EXPECT_EQ(error_text(st->get_dictionary({6, 0})),
              "object has wrong type; expected type Dictionary but found type Stream");
  }
  EXPECT_EQ(s.dereference(Object(ObjectId{7, 0}))->id, (ObjectId{5, 2}));
}

TEST(StructureLookupTest, StreamBytesStayEncodedInBothModels) {
  SharedBuffer file = make_file(basic);
  LazyStructure s = lazy(file);
  ModelStructure m = model(file);
  const std::vector<std::uint8_t> raw{'4', '8', '6', '5', '6', 'C', '6', 'C', '6', 'F', '>'};
  for (const Structure* st :
       {static_cast<const Structure*>(&s), static_cast<const Structure*>(&m)}) {
    auto o = st->get_object({6, 0});
    ASSERT_TRUE(o.has_value()) << error_text(o);
    ASSERT_NE((*o)->as_stream(), nullptr);
    EXPECT_EQ((*o)->as_stream()->data, raw);
    auto plain = decoded(*(*o)->as_stream(), 1024);
    ASSERT_TRUE(plain.has_value()) << error_text(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "Hello");
  }
}

TEST(StructureLookupTest, ObjectStreamMembersHaveGenerationZero) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", *make_file(basic));
  auto r = folvex_testing::run_tool(
      {"qpdf", "--object-streams=generate", (dir / "in.pdf").string(), (dir / "out.pdf").string()});
  ASSERT_EQ(r.exit_code, 0);
  auto bytes =
      std::make_shared<const std::vector<std::uint8_t>>(folvex_testing::read_file(dir / "out.pdf"));
  Document doc = open_doc(bytes);
  std::optional<std::uint32_t> member;
  for (const auto& [num, entry] : *doc.xref) {
    if (entry.kind == folvex_cos::document::XrefEntry::Kind::Compressed) member = num;
  }
  ASSERT_TRUE(member.has_value()) << "qpdf made no object stream";
  auto s = std::move(*LazyStructure::build(std::move(doc)));
  ModelStructure m = model(bytes);
  for (const Structure* st :
       {static_cast<const Structure*>(&s), static_cast<const Structure*>(&m)}) {
    EXPECT_TRUE(st->get_object({*member, 0}).has_value());
    EXPECT_EQ(error_text(st->get_object({*member, 1})),
              fmt::format("object ID {} 1 not found", *member));
  }
}

TEST(StructureLookupTest, NestingOfFiftyLevelsConvertsAndFiftyOneFails) {
  for (int levels : {50, 51}) {
    SCOPED_TRACE(levels);
    SharedBuffer file = make_file({{1, 0, "<< /Type /Catalog >>"}, {2, 0, nested(levels)}});
    LazyStructure s = lazy(file);
    ModelStructure m = model(file);
    auto got = s.get_object({2, 0});
    auto from_model = m.get_object({2, 0});
    if (levels == 50) {
      ASSERT_TRUE(got.has_value());
      const Object* o = *got;
      for (int i = 1; i < levels; ++i) o = o->as_dictionary()->find("A");
      EXPECT_EQ(*o->as_dictionary()->find("V"), Object(1));
      EXPECT_FALSE(s.conversion_failed());
      ASSERT_TRUE(from_model.has_value()) << error_text(from_model);
      EXPECT_EQ(**from_model, **got);
    } else {
      EXPECT_EQ(error_text(got), "object ID 2 0 not found");
      EXPECT_TRUE(s.conversion_failed());
      EXPECT_EQ(error_text(s.get_object({2, 0})), "object ID 2 0 not found");  // not retried
      EXPECT_FALSE(from_model.has_value());
    }
  }
}

TEST(StructureLookupTest, TrailerTooDeepBuildsNoStructure) {
  SharedBuffer file =
      make_file({{1, 0, "<< /Type /Catalog >>"}}, fmt::format("/Root 1 0 R /Deep {}", nested(50)));
  auto s = LazyStructure::build(open_doc(file));
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind, StructureError::Kind::NestingLimit);
}

TEST(StructureLookupTest, ReferenceChainsResolveUpTo127References) {
  for (std::uint32_t length : {127u, 128u}) {
    SCOPED_TRACE(length);
    std::vector<Obj> objects{{1, 0, "<< /Type /Catalog >>"}};
    for (std::uint32_t i = 0; i + 1 < length; ++i) {
      objects.push_back({2 + i, 0, fmt::format("{} 0 R", 3 + i)});
    }
    objects.push_back({1 + length, 0, "<< /End true >>"});
    LazyStructure s = lazy(make_file(objects));
    auto d = s.dereference(Object(ObjectId{2, 0}));
    if (length == 127) {
      ASSERT_TRUE(d.has_value()) << error_text(d);
      EXPECT_EQ(d->id, (ObjectId{1 + length, 0}));
      EXPECT_EQ(*d->object->as_dictionary()->find("End"), Object(true));
    } else {
      EXPECT_EQ(error_text(d),
                "dereferencing object reached limit, may indicate a reference cycle");
    }
  }
  // A cycle ends at the same limit.
  LazyStructure s = lazy(make_file(with(basic, {{20, 0, "21 0 R"}, {21, 0, "20 0 R"}})));
  EXPECT_EQ(s.dereference(Object(ObjectId{20, 0})).error().kind,
            StructureError::Kind::ReferenceLimit);
  ModelStructure m = model(make_file(with(basic, {{20, 0, "21 0 R"}, {21, 0, "20 0 R"}})));
  EXPECT_FALSE(m.dereference(Object(ObjectId{20, 0})).has_value());
}

TEST(StructureLookupTest, CatalogNeedsAReferencedRoot) {
  // The object layer rebuilds files without a usable catalog, so the trailer is changed after
  // opening a sound file.
  struct Case {
    const char* name;
    std::optional<cos::Object> root;  // none: no /Root
    std::string error;                // empty: the catalog is read
  };
  cos::Dict direct;
  direct.set("Type", cos::Object::name("Catalog"));
  std::vector<Case> cases = {
      {"referenced", cos::Object(cos::ObjRef{1, 0}), ""},
      {"direct", cos::Object(direct),
       "object has wrong type; expected type Reference but found type Dictionary"},
      {"missing", std::nullopt, "missing key /Root"},
      {"to a non-dictionary", cos::Object(cos::ObjRef{20, 0}),
       "object has wrong type; expected type Dictionary but found type Integer"},
      {"to a missing object", cos::Object(cos::ObjRef{30, 0}), "object ID 30 0 not found"},
  };
  SharedBuffer file = make_file(with(basic, {{20, 0, "12"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_doc(file);
    doc.trailer.remove("Root");
    if (c.root) doc.trailer.set("Root", *c.root);
    LazyStructure s = std::move(*LazyStructure::build(std::move(doc)));
    auto cat = s.catalog();
    if (c.error.empty()) {
      ASSERT_TRUE(cat.has_value()) << error_text(cat);
      EXPECT_EQ(*(*cat)->type_name(), "Catalog");
    } else {
      EXPECT_EQ(error_text(cat), c.error);
      EXPECT_TRUE(s.get_pages().empty());
    }
  }
}

TEST(StructureLookupTest, EncryptedFilesAreReportedByBothModels) {
  struct Case {
    SharedBuffer file;
    std::optional<std::string> password;
    bool encrypted;
  };
  std::vector<Case> cases = {
      {make_file(basic), {}, false},
      {from_corpus("enc-R3,V2.pdf"), {}, true},
      {from_corpus("enc-XI-R6,V5,U=view,O=master.pdf"), "view", true},
  };
  for (const Case& c : cases) {
    LazyStructure s = lazy(c.file, c.password);
    ModelStructure m = model(c.file, c.password);
    EXPECT_EQ(s.encrypted(), c.encrypted);
    EXPECT_EQ(m.encrypted(), c.encrypted);
    // Both read the decrypted catalog.
    EXPECT_TRUE(s.catalog().has_value());
    EXPECT_TRUE(m.catalog().has_value());
    EXPECT_EQ(s.get_pages(), m.get_pages());
  }
}

TEST(StructureModelTest, ReaderErrorsHaveTexts) {
  SharedBuffer locked = from_corpus("enc-R3,V2,U=view,O=view.pdf");
  EXPECT_EQ(error_text(ModelStructure::open(locked, {}, model_stream_cap)),
            "the document is protected by a password");
  EXPECT_EQ(error_text(ModelStructure::open(locked, "nope", model_stream_cap)),
            "the password is incorrect");
  EXPECT_TRUE(ModelStructure::open(locked, "view", model_stream_cap).has_value());
  std::string junk = "this is not a PDF at all";
  auto bad = ModelStructure::open(
      std::make_shared<const std::vector<std::uint8_t>>(junk.begin(), junk.end()), {},
      model_stream_cap);
  ASSERT_FALSE(bad.has_value());
  EXPECT_FALSE(bad.error().message().empty());
}

TEST(StructureModelTest, StreamCapBoundsDecompressedObjectStreams) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  // One object whose text is 1 MiB compresses to a small object stream.
  // qpdf keeps only objects reachable from the trailer.
  std::vector<Obj> objects = basic;
  objects[0].body = "<< /Type /Catalog /Pages 2 0 R /Extra 8 0 R >>";
  objects.push_back({8, 0, fmt::format("<< /Big ({}) >>", std::string(1 << 20, 'a'))});
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", *make_file(objects));
  auto r = folvex_testing::run_tool({"qpdf", "--object-streams=generate", "--compress-streams=y",
                                     (dir / "in.pdf").string(), (dir / "out.pdf").string()});
  ASSERT_EQ(r.exit_code, 0);
  auto bytes =
      std::make_shared<const std::vector<std::uint8_t>>(folvex_testing::read_file(dir / "out.pdf"));
  ASSERT_LT(bytes->size(), 256u * 1024);

  ModelStructure roomy = model(bytes, {}, model_stream_cap);
  ModelStructure tight = model(bytes, {}, 256 * 1024);
  ObjectId big{};
  for (std::uint32_t n = 1; n < 20; ++n) {
    auto o = roomy.get_object({n, 0});
    if (o && (*o)->as_dictionary() && (*o)->as_dictionary()->contains("Big")) big = {n, 0};
  }
  ASSERT_NE(big.number, 0u);
  EXPECT_FALSE(tight.get_object(big).has_value());
}

TEST(StructureModelTest, StreamCapBoundsCopiedStreamData) {
  const std::size_t size = 400 * 1024;
  SharedBuffer file = make_file(with(basic, {{9, 0,
                                              fmt::format("<< /Length {} >>\nstream\n{}\nendstream",
                                                          size, std::string(size, 'b'))}}));
  ModelStructure roomy = model(file, {}, model_stream_cap);
  ModelStructure tight = model(file, {}, 256 * 1024);
  auto whole = roomy.get_object({9, 0});
  ASSERT_TRUE(whole.has_value()) << error_text(whole);
  EXPECT_EQ((*whole)->as_stream()->data.size(), size);
  EXPECT_FALSE(tight.get_object({9, 0}).has_value());
  EXPECT_TRUE(tight.get_object({6, 0}).has_value());  // small streams still come through
}

// --- Page walk ------------------------------------------------------------------------------

std::vector<ObjectId> ids(const PageMap& pages) {
  std::vector<ObjectId> out;
  std::uint32_t expected = 1;
  for (const auto& [number, id] : pages) {
    EXPECT_EQ(number, expected++);
    out.push_back(id);
  }
  return out;
}

TEST(StructurePagesTest, WalkListsEachPageOnceInDocumentOrder) {
  const std::string page = "<< /Type /Page >>";
  struct Case {
    const char* name;
    std::vector<Obj> objects;
    std::vector<std::uint32_t> pages;
  };
  std::vector<Case> cases = {
      {"kids cycle back to the root",
       {{2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>"},
        {3, 0, "<< /Type /Pages /Kids [5 0 R 2 0 R] >>"},
        {4, 0, page},
        {5, 0, page}},
       {5, 4}},
      {"page under two parents",
       {{2, 0, "<< /Type /Pages /Kids [3 0 R 6 0 R] >>"},
        {3, 0, "<< /Type /Pages /Kids [4 0 R 5 0 R] >>"},
        {6, 0, "<< /Type /Pages /Kids [5 0 R 7 0 R] >>"},
        {4, 0, page},
        {5, 0, page},
        {7, 0, page}},
       {4, 5, 7}},
      {"untyped nodes, direct kids and indirect kids array",
       {{2, 0, "<< /Type /Pages /Kids 8 0 R >>"},
        {8, 0, "[3 0 R << /Type /Page >> 4 0 R 5 0 R 9 0 R]"},
        {3, 0, "<< /Kids [6 0 R] >>"},
        {4, 0, page},
        {5, 0, "<< /Type /Annot >>"},
        {6, 0, page},
        {9, 0, page}},
       {4, 9}},
      {"pages root not a reference", {}, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool direct_root = c.objects.empty();
    c.objects.push_back({1, 0,
                         direct_root ? "<< /Type /Catalog /Pages << /Type /Pages /Kids [] >> >>"
                                     : "<< /Type /Catalog /Pages 2 0 R >>"});
    LazyStructure s = lazy(make_file(c.objects));
    std::vector<ObjectId> want;
    for (std::uint32_t n : c.pages) want.push_back({n, 0});
    EXPECT_EQ(ids(s.get_pages()), want);
  }
}

TEST(StructurePagesTest, NodesBelowDepth256AreLost) {
  // Pages node k (depth k) holds a page and the next Pages node.
  constexpr std::uint32_t levels = 300;
  std::vector<Obj> objects{{1, 0, "<< /Type /Catalog /Pages 10 0 R >>"}};
  for (std::uint32_t k = 0; k < levels; ++k) {
    std::uint32_t node = 10 + 2 * k;
    std::string next = k + 1 < levels ? fmt::format(" {} 0 R", node + 2) : "";
    objects.push_back(
        {node, 0, fmt::format("<< /Type /Pages /Kids [{} 0 R{}] >>", node + 1, next)});
    objects.push_back({node + 1, 0, "<< /Type /Page >>"});
  }
  LazyStructure s = lazy(make_file(objects));
  PageMap pages = s.get_pages();
  // The page of node k sits at depth k + 1; depths up to 256 are walked.
  ASSERT_EQ(pages.size(), 256u);
  EXPECT_EQ(pages.at(1), (ObjectId{11, 0}));
  EXPECT_EQ(pages.at(256), (ObjectId{10 + 2 * 255 + 1, 0}));
}

// --- Page fonts -----------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> base_fonts(const FontMap& fonts) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, dict] : fonts) {
    auto base = dict->find("BaseFont");
    out.emplace_back(name, base && base->as_name() ? std::string(*base->as_name()) : "?");
  }
  return out;
}

TEST(StructureFontsTest, PageNamesHideAncestorsAndDirectAncestorResourcesAreIgnored) {
  // Page 3 -> Parent 2 (direct resources) -> Parent 7 (indirect resources 10).
  SharedBuffer file = make_file({
      {1, 0, "<< /Type /Catalog /Pages 7 0 R >>"},
      {7, 0, "<< /Type /Pages /Kids [2 0 R] /Resources 10 0 R >>"},
      {2, 0,
       "<< /Type /Pages /Kids [3 0 R] /Parent 7 0 R /Resources << /Font << /F9 6 0 R >> >> >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R /Bad 12 0 R >> >> >>"},
      {10, 0, "<< /Font 11 0 R >>"},
      {11, 0, "<< /F2 6 0 R /F1 5 0 R /F3 [1 2] >>"},
      {4, 0, "<< /Type /Font /BaseFont /A >>"},
      {5, 0, "<< /Type /Font /BaseFont /B >>"},
      {6, 0, "<< /Type /Font /BaseFont /C >>"},
      {12, 0, "(not a font)"},
  });
  LazyStructure s = lazy(file);
  auto fonts = s.get_page_fonts({3, 0});
  ASSERT_TRUE(fonts.has_value()) << error_text(fonts);
  using P = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(base_fonts(*fonts), (P{{"F1", "A"}, {"F2", "C"}}));
  EXPECT_FALSE(s.conversion_failed());

  // The model's own lookup inherits the page's nearest resources: the page's F1 wins there too.
  ModelStructure m = model(file);
  auto model_fonts = m.get_page_fonts({3, 0});
  ASSERT_TRUE(model_fonts.has_value()) << error_text(model_fonts);
  EXPECT_EQ(base_fonts(*model_fonts), (P{{"F1", "A"}}));
  EXPECT_EQ(error_text(m.get_page_fonts({99, 0})), "object ID 99 0 not found");
}

TEST(StructureFontsTest, ParentChainsAreBounded) {
  struct Case {
    const char* name;
    std::uint32_t chain;  // nodes from the page up; 0: a loop 3 -> 4 -> 5 -> 4
    std::string error;    // empty: succeeds
  };
  std::vector<Case> cases = {
      {"100 nodes", 100, ""},
      {"101 nodes", 101,
       "object graph traversal reached the nesting-depth limit, may indicate a reference cycle"},
      {"loop", 0, "reference cycle with object ID 4 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Obj> objects{{1, 0, "<< /Type /Catalog >>"},
                             {2, 0, "<< /Font << /F1 << /BaseFont /X >> >> >>"}};
    if (c.chain == 0) {
      objects.push_back({3, 0, "<< /Type /Page /Parent 4 0 R >>"});
      objects.push_back({4, 0, "<< /Type /Pages /Parent 5 0 R >>"});
      objects.push_back({5, 0, "<< /Type /Pages /Parent 4 0 R >>"});
    } else {
      for (std::uint32_t i = 0; i < c.chain; ++i) {
        std::string parent = i + 1 < c.chain ? fmt::format(" /Parent {} 0 R", 4 + i) : "";
        std::string res = i + 1 == c.chain ? " /Resources 2 0 R" : "";
        objects.push_back({3 + i, 0, fmt::format("<< /Type /Pages{}{} >>", parent, res)});
      }
    }
    LazyStructure s = lazy(make_file(objects));
    auto fonts = s.get_page_fonts({3, 0});
    if (c.error.empty()) {
      ASSERT_TRUE(fonts.has_value()) << error_text(fonts);
      EXPECT_EQ(fonts->size(), 1u);  // the top node's indirect resources count
    } else {
      EXPECT_EQ(error_text(fonts), c.error);
    }
  }
}

namespace handed_on {

// An edited copy of a document takes over the conversions of the objects the edit left alone
// (the very same objects) and converts those it replaced; streams are never handed on.
TEST(StructureConversionsTest, AnEditedCopyTakesOverWhatItsEditLeftAlone) {
  SharedBuffer file = make_file({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                 {2, 0, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                 {3, 0, "<< /A 1 >>"},
                                 {4, 0, "<< /B 2 >>"},
                                 {5, 0, "<< /Length 3 >>\nstream\nabc\nendstream"}});
  Document doc = open_doc(file);
  auto first = LazyStructure::build(doc.clone(), true, std::make_shared<const ConvertedObjects>());
  ASSERT_TRUE(first);
  const Object* three = *first->get_object({3, 0});
  // Read once, yet kept: the next structure reads it again.
  const auto four = first->read_once({4, 0});
  ASSERT_TRUE(four);
  EXPECT_EQ(four->held, nullptr);
  ASSERT_TRUE(first->get_object({5, 0}));
  const auto kept = first->converted();
  EXPECT_EQ(kept->by_number.size(), 2u);  // 3 and 4, the objects read
  EXPECT_FALSE(kept->by_number.contains(5));

  Document edited = doc.clone();
  cos::Dict replaced;
  replaced.set("B", cos::Object(3));
  edited.set(4, 0, cos::Object(std::move(replaced)));
  auto second = LazyStructure::build(edited.clone(), true, kept);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second->get_object({3, 0}), three);
  const Object* four_again = *second->get_object({4, 0});
  EXPECT_NE(four_again, four->object);
  Dictionary expected;
  expected.set("B", Object(3));
  EXPECT_EQ(*four_again, Object(expected));
  EXPECT_EQ(**second->get_object({5, 0}), **first->get_object({5, 0}));

  // Without conversions to hand on, an object read once is held by the reader alone.
  auto plain = LazyStructure::build(doc.clone(), true);
  ASSERT_TRUE(plain);
  const auto once = plain->read_once({3, 0});
  ASSERT_TRUE(once);
  EXPECT_NE(once->held, nullptr);
  EXPECT_TRUE(plain->converted()->by_number.empty());
}

}  // namespace handed_on

}  // namespace
}  // namespace folvex_render::structure
