// The whole-file writer on documents large enough to be read, serialised and compressed on
// several threads: every object written must be the one a plain breadth-first walk numbers k,
// renumbered, whichever thread handled it, and the file must pass qpdf's check.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "writer_large_support.h"
#include "writer_test_support.h"

namespace folvex_cos_writer_tests {
namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::DictEntry;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The numbering of a single breadth-first queue from /Root and /Info, as the writer documents it.
std::map<ObjRef, std::uint32_t> queue_numbering(const Document &doc, std::vector<ObjRef> &order) {
  std::map<ObjRef, std::uint32_t> numbers;
  std::deque<ObjRef> queue;
  for (const char *key : {"Root", "Info"}) {
    if (const auto ref = doc.trailer.reference(key))
      queue.push_back(*ref);
  }
  while (!queue.empty()) {
    const ObjRef ref = queue.front();
    queue.pop_front();
    if (numbers.contains(ref))
      continue;
    const auto object = doc.get(ref.num);
    if (object->is_null())
      continue;
    numbers.emplace(ref, static_cast<std::uint32_t>(order.size() + 1));
    order.push_back(ref);
    std::vector<ObjRef> found;
    writer::collect_refs(*object, found);
    queue.insert(queue.end(), found.begin(), found.end());
  }
  return numbers;
}

// The object with every reference mapped to its new number (null when not written) and every
// dictionary rebuilt with Dict::set.
Object renumbered(const Object &object, const std::map<ObjRef, std::uint32_t> &numbers) {
  if (const auto ref = object.as_ref()) {
    const auto found = numbers.find(*ref);
    return found == numbers.end() ? Object() : Object(ObjRef{found->second, 0});
  }
  if (const Array *items = object.as_array()) {
    Array out;
    for (const Object &item : *items)
      out.push_back(renumbered(item, numbers));
    return Object(std::move(out));
  }
  auto dict_of = [&](const Dict &dict) {
    Dict out;
    for (const DictEntry &entry : dict.iter())
      out.set(entry.key, renumbered(entry.value, numbers));
    return out;
  };
  if (const Dict *dict = object.as_dict())
    return Object(dict_of(*dict));
  if (const auto *stream = object.as_stream())
    return Object(folvex_cos::object::Stream{dict_of(stream->dict), stream->data});
  return object;
}

std::string bytes_of(const Object &object) {
  Buffer out;
  writer::serialize(object, out);
  return text_of(out);
}

TEST(WholeFileWriterLargeTest, EveryObjectIsTheOneTheQueueNumbersK) {
  const Document doc = large_document();
  std::vector<ObjRef> order;
  const auto numbers = queue_numbering(doc, order);
  ASSERT_GT(order.size(), 6000u);
  for (const bool streams : {false, true}) {
    SCOPED_TRACE(streams);
    const std::string out = written(writer::write_full(doc, options(streams)));
    const Checked check = qpdf_check(out);
    EXPECT_EQ(check.exit_code, 0) << check.report;
    const Document reread = open_or_fail(out);
    std::size_t differing = 0;
    for (std::uint32_t k = 1; k <= order.size(); ++k) {
      const std::string expected = bytes_of(renumbered(*doc.get(order[k - 1].num), numbers));
      const std::string got = bytes_of(*reread.get(k));
      if (got != expected && ++differing <= 3)
        ADD_FAILURE() << "object " << k << ":\n" << got.substr(0, 200) << "\nexpected\n"
                      << expected.substr(0, 200);
    }
    EXPECT_EQ(differing, 0u);
    // Nothing else was written: after the objects come only object streams and the
    // cross-reference stream.
    const auto beyond = reread.get(static_cast<std::uint32_t>(order.size() + 1));
    if (streams) {
      ASSERT_NE(beyond->as_stream(), nullptr);
      EXPECT_EQ(beyond->as_stream()->dict.name("Type"), "ObjStm");
    } else {
      EXPECT_TRUE(beyond->is_null());
    }
  }
}

// A key given twice in a locally edited dictionary is written once, at its first place with its
// last value, as in a small document; a stream's repeated /Length gives way to its data size.
TEST(WholeFileWriterLargeTest, RepeatedKeysAreWrittenOnceInLargeDocuments) {
  Document doc = large_document();
  const ObjRef root = *doc.trailer.reference("Root");
  Object catalog = *doc.get(root.num);
  Dict twice;
  twice.entries() = {DictEntry{"A", Object(1)}, DictEntry{"B", Object(2)},
                     DictEntry{"A", Object(root)}};
  Dict stream_dict;
  stream_dict.entries() = {DictEntry{"Length", Object(99)}, DictEntry{"K", Object(1)},
                           DictEntry{"Length", Object(98)}};
  const ObjRef plain = doc.add(Object(std::move(twice)));
  const ObjRef stream = doc.add(
      Object(folvex_cos::object::Stream::from_raw(std::move(stream_dict), Buffer{'a', 'b'})));
  catalog.as_dict_mut()->set("Twice", Object(Array{Object(plain), Object(stream)}));
  doc.set(root.num, root.gen, std::move(catalog));
  for (const bool streams : {false, true}) {
    SCOPED_TRACE(streams);
    const Document reread = open_or_fail(written(writer::write_full(doc, options(streams))));
    const auto twice_refs = reread.get(1)->as_dict()->get("Twice")->as_array();
    ASSERT_NE(twice_refs, nullptr);
    EXPECT_EQ(bytes_of(*reread.get((*twice_refs)[0].as_ref()->num)), "<</A 1 0 R/B 2>>");
    EXPECT_EQ(bytes_of(*reread.get((*twice_refs)[1].as_ref()->num)),
              "<</Length 2/K 1>>\nstream\nab\nendstream");
  }
}

// A long list of kids is read side by side before it is mended; the mending must still see what
// it made itself: a kid naming the number that a page written in place has just taken is that
// page, not a missing object.
TEST(WholeFileWriterLargeTest, LongKidListsAreMendedAsShortOnes) {
  Document doc = large_document();
  Object tree = *doc.get(2);
  Array kids = *tree.as_dict()->get("Kids")->as_array();
  ASSERT_EQ(kids.size(), large_pages);
  const Object first = kids.front();
  Dict direct;
  direct.set("Type", Object::name("Page"));
  direct.set("MediaBox", Object(Array{Object(0), Object(0), Object(10), Object(10)}));
  const std::uint32_t taken = doc.next_number; // what the page written in place becomes
  kids.push_back(Object(std::move(direct)));
  kids.push_back(Object(ObjRef{taken, 0}));
  kids.push_back(Object(ObjRef{99999, 0})); // missing: dropped
  kids.push_back(first);                  // listed again: copied
  tree.as_dict_mut()->set("Kids", Object(std::move(kids)));
  doc.set(2, 0, std::move(tree));

  const Document reread = open_or_fail(written(writer::write_full(doc, options(false))));
  const auto pages = reread.get(reread.get(1)->as_dict()->reference("Pages")->num);
  const Array &written_kids = *pages->as_dict()->get("Kids")->as_array();
  ASSERT_EQ(written_kids.size(), large_pages + 3);
  EXPECT_EQ(pages->as_dict()->int_value("Count"), large_pages + 3);
  const auto placed = written_kids[large_pages].as_ref();
  const auto again = written_kids[large_pages + 1].as_ref();
  const auto copy = written_kids[large_pages + 2].as_ref();
  ASSERT_TRUE(placed && again && copy);
  EXPECT_EQ(*placed, *again);
  EXPECT_EQ(bytes_of(*reread.get(placed->num)->as_dict()->get("MediaBox")), "[0 0 10 10]");
  EXPECT_NE(*copy, *written_kids[0].as_ref());
  EXPECT_EQ(bytes_of(*reread.get(copy->num)->as_dict()->get("Contents")),
            bytes_of(*reread.get(written_kids[0].as_ref()->num)->as_dict()->get("Contents")));
}

} // namespace
} // namespace folvex_cos_writer_tests
