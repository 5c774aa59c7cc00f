// Which objects the time-stamp search reads: only those whose bytes can hold the time-stamp's
// /SubFilter name, however it is spelt, in the file or in an object stream, plus those edited in
// memory or not where the index places them.
#include <gtest/gtest.h>

#include <algorithm>

#include "../src/validate_steps.h"
#include "signing_test_support.h"

namespace stamp_search_test {

using namespace folvex_sign;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

std::vector<std::pair<std::uint32_t, std::string>> prefilter_objects(std::string_view subfilter) {
  std::string extra; // referenced, so that qpdf keeps them
  for (std::uint32_t n = 4; n < 40; ++n)
    extra += std::to_string(n) + " 0 R ";
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Extra [" + extra + "] >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
      {4, "<< /Type /DocTimeStamp /SubFilter " + std::string(subfilter) +
              " /ByteRange [0 10 20 30] /Contents <00> >>"},
  };
  for (std::uint32_t n = 5; n < 40; ++n)
    objects.emplace_back(n, "<< /Type /Annot /Subtype /Text /Contents (ETSI.RFC3161 #45) >>");
  return objects;
}

std::vector<std::uint32_t> suspects_of(const folvex_cos::document::Document &doc) {
  auto reader = doc.object_reader();
  return pdf::validate_steps::stamp_suspects(doc, reader);
}

std::size_t stamps_listed(const folvex_cos::document::Document &doc, ByteView bytes) {
  pdf::DigestCache cache;
  const auto list = pdf::list_cached(doc, bytes, {}, cache);
  return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const auto &i) {
    return i.field_name == "DocumentTimestamp";
  }));
}

TEST(StampPrefilter, SpellingsOfTheName) {
  struct Case {
    std::string_view subfilter;
    bool stamp; // object 4 is a time-stamp dictionary
  } cases[] = {
      {"/ETSI.RFC3161", true},
      {"/ETSI#2ERFC3161", true},
      {"/#45#54#53#49#2e#52#46#43#33#31#36#31", true},
      {"/ETSI.RFC31610", false},
      {"/ETSI.RFC316", false},
      {"/ETSI#2GRFC3161", false},
      {"(/ETSI.RFC3161)", false}, // a string: read as a suspect, but not a time-stamp
  };
  for (const auto &c : cases) {
    const std::string text = folvex_testing::pdf_with_objects(prefilter_objects(c.subfilter));
    const Bytes file(text.begin(), text.end());
    const auto doc = signing_test::open_bytes(file);
    const auto suspects = suspects_of(doc);
    const bool read = std::ranges::find(suspects, 4u) != suspects.end();
    EXPECT_EQ(read, c.stamp || c.subfilter.starts_with("(")) << c.subfilter;
    EXPECT_EQ(suspects.size(), read ? 1u : 0u) << c.subfilter;
    EXPECT_EQ(stamps_listed(doc, file), c.stamp ? 1u : 0u) << c.subfilter;
  }
}

// The same file with its objects packed into object streams by qpdf; an object whose index
// entry points elsewhere is read whatever its bytes, and so are objects edited in memory.
TEST(StampPrefilter, ObjectStreamsMisplacedAndEditedObjects) {
  if (!folvex_testing::require_tool("qpdf"))
    return;
  folvex_testing::TempDir dir;
  const std::string text = folvex_testing::pdf_with_objects(prefilter_objects("/ETSI#2eRFC3161"));
  folvex_testing::write_file(dir / "in.pdf", Bytes(text.begin(), text.end()));
  const auto packed = folvex_testing::run_tool(
      {"qpdf", "--object-streams=generate", "--compression-level=9", (dir / "in.pdf").string(),
       (dir / "packed.pdf").string()});
  ASSERT_EQ(packed.exit_code, 0) << packed.output;
  const Bytes file = folvex_testing::read_file(dir / "packed.pdf");
  auto doc = signing_test::open_bytes(file);
  std::uint32_t stamp = 0;
  for (const std::uint32_t num : doc.object_numbers())
    if (const auto *d = doc.get(num)->as_dict(); d && d->name("Type") == "DocTimeStamp")
      stamp = num;
  ASSERT_NE(stamp, 0u);
  const auto *entry = doc.xref->find(stamp);
  ASSERT_TRUE(entry && entry->kind == folvex_cos::document::XrefEntry::Kind::Compressed);
  EXPECT_EQ(suspects_of(doc), std::vector<std::uint32_t>{stamp});
  EXPECT_EQ(stamps_listed(doc, file), 1u);

  Dict note;
  note.set("Type", Object::name("Annot"));
  const auto added = doc.add(Object(std::move(note)));
  EXPECT_EQ(suspects_of(doc), (std::vector<std::uint32_t>{stamp, added.num}));

  // An entry five bytes off its header: the object is found by its header when read.
  std::string moved = folvex_testing::pdf_with_objects(prefilter_objects("/ETSI.RFC3161"));
  const std::size_t free_entry = moved.find(" 65535 f", moved.rfind("\nxref\n"));
  const std::size_t line = moved.find('\n', free_entry) + 1; // object 1's entry
  std::string shifted = std::to_string(std::stoul(moved.substr(line, 10)) + 5);
  shifted.insert(0, 10 - shifted.size(), '0');
  moved.replace(line, 10, shifted);
  const Bytes moved_file(moved.begin(), moved.end());
  const auto moved_doc = signing_test::open_bytes(moved_file);
  EXPECT_EQ(suspects_of(moved_doc), (std::vector<std::uint32_t>{1, 4}));
}

// What changed in memory is followed object by object only while every changed object was and is
// a dictionary (or deleted): a changed stream could be an object stream holding other objects.
TEST(StampPrefilter, ChangedCandidatesFollowOnlyDictionaries) {
  auto objects = prefilter_objects("/ETSI.RFC3161");
  objects.emplace_back(40, "<< /Length 2 >>\nstream\nq Q\nendstream");
  const std::string text = folvex_testing::pdf_with_objects(objects);
  auto doc = signing_test::open_bytes(Bytes(text.begin(), text.end()));
  using folvex_cos::object::ObjRef;
  const auto changed = [&](std::vector<std::uint32_t> numbers) {
    return pdf::validate_steps::changed_timestamp_candidates(doc, numbers);
  };
  EXPECT_EQ(changed({3, 4, 5}), (std::vector<ObjRef>{{4, 0}}));
  doc.edits[4] = folvex_cos::document::Slot::free(1); // deleted in memory
  EXPECT_EQ(changed({4}), std::vector<ObjRef>{});
  Dict stamp;
  stamp.set("Type", Object::name("Sig"));
  stamp.set("SubFilter", Object::name("ETSI.RFC3161"));
  stamp.set("ByteRange", Object(folvex_cos::object::Array{}));
  doc.set(5, 0, Object(stamp));
  EXPECT_EQ(changed({4, 5}), (std::vector<ObjRef>{{5, 0}}));
  EXPECT_FALSE(changed({40})) << "the file's object is a stream";
  doc.set(6, 0, Object(7));
  EXPECT_FALSE(changed({6})) << "the object is now a number";
  EXPECT_EQ(changed({90}), std::vector<ObjRef>{}) << "a number the file does not have";
}

} // namespace stamp_search_test
