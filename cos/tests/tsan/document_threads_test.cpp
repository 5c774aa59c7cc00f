// Eight threads loading objects through clones of one document: the two caches are shared by the
// family and locked, so each object is parsed once and every thread sees the same objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "../document_test_util.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::document::SharedObject;
using folvex_cos::document::XrefEntry;
using folvex_cos::object::Object;

constexpr unsigned thread_count = 8;

struct Family {
  std::shared_ptr<const folvex_cos::bytes::Buffer> bytes;
  std::vector<std::uint32_t> numbers;
  std::map<std::uint32_t, SharedObject> expected;  // loaded alone, by another family
};

// hybrid-xref.pdf rewritten by qpdf with object streams: objects in the file and compressed ones.
Family make_family(const folvex_testing::TempDir& dir) {
  Family family;
  const auto out = dir / "objstm.pdf";
  const auto result = folvex_testing::run_tool(
      {"qpdf", "--object-streams=generate",
       (folvex_testing::corpus_dir() / "qpdf/hybrid-xref.pdf").string(), out.string()});
  EXPECT_EQ(result.exit_code, 0);
  family.bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(out));
  auto reference = Document::open_with_stream_limit(family.bytes, std::nullopt,
                                                    folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(reference.has_value());
  if (!reference) return family;
  family.numbers = reference->object_numbers();
  family.expected = load_all(*reference);
  return family;
}

Document open_family(const Family& family) {
  auto doc = Document::open_with_stream_limit(family.bytes, std::nullopt,
                                              folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc.has_value());
  return doc ? std::move(*doc) : Document();
}

void run_threads(const std::function<void(unsigned)>& body) {
  std::latch start(thread_count);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  for (auto& thread : threads) thread.join();
}

TEST(DocumentThreadsTest, EachObjectIsParsedOncePerFamily) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const Family family = make_family(dir);
  ASSERT_GT(family.numbers.size(), 50u);
  // Every /Length is direct, so no load reaches into an object another thread owns below.
  const std::string text(family.bytes->begin(), family.bytes->end());
  ASSERT_FALSE(std::regex_search(text, std::regex("/Length\\s+\\d+\\s+\\d+\\s+R")));

  Document doc = open_family(family);
  std::vector<Document> clones;
  for (unsigned t = 0; t < thread_count; ++t) clones.push_back(doc.clone());

  // Each thread first loads its own share (a compressed object goes with its stream), then every
  // object in an order of its own; the second round must find everything in the shared cache.
  std::set<std::uint32_t> streams;
  std::map<std::uint32_t, unsigned> owner;
  for (std::uint32_t num : family.numbers) {
    const XrefEntry* entry = doc.xref->find(num);
    const bool compressed = entry->kind == XrefEntry::Kind::Compressed;
    if (compressed) streams.insert(entry->stream);
    owner[num] = (compressed ? entry->stream : num) % thread_count;
  }
  ASSERT_FALSE(streams.empty());
  std::vector<int> mismatches(thread_count, 0);
  const auto load = [&](unsigned t, std::uint32_t num) {
    auto loaded = clones[t].try_get(num);
    if (!loaded || !(**loaded == *family.expected.at(num))) ++mismatches[t];
  };
  run_threads([&](unsigned t) {
    for (std::uint32_t num : family.numbers) {
      if (owner[num] == t) load(t, num);
    }
  });
  run_threads([&](unsigned t) {
    std::vector<std::uint32_t> order = family.numbers;
    std::shuffle(order.begin(), order.end(), std::mt19937(t));
    for (std::uint32_t num : order) load(t, num);
  });

  EXPECT_EQ(mismatches, std::vector<int>(thread_count, 0));
  for (std::uint32_t num : family.numbers) {
    EXPECT_EQ(doc.parse_count(num), 1u) << "object " << num;
  }
  const auto stats = doc.load_stats();
  EXPECT_EQ(stats.object_parses, family.numbers.size());
  EXPECT_EQ(stats.objstm_decodes, streams.size());
  EXPECT_EQ(stats.header_scans, 0u);
}

TEST(DocumentThreadsTest, ClonesLoadingTogetherSeeTheSameObjectsAndKeepTheirEdits) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const Family family = make_family(dir);
  ASSERT_FALSE(family.numbers.empty());
  Document doc = open_family(family);
  std::vector<Document> clones;
  for (unsigned t = 0; t < thread_count; ++t) clones.push_back(doc.clone());

  std::vector<int> mismatches(thread_count, 0);
  run_threads([&](unsigned t) {
    Document& mine = clones[t];
    const std::uint32_t edited = family.numbers[t];
    mine.set(edited, 0, Object(static_cast<std::int64_t>(1000 + t)));
    for (int round = 0; round < 3; ++round) {
      std::vector<std::uint32_t> order = family.numbers;
      std::shuffle(order.begin(), order.end(), std::mt19937(t * 31 + round));
      for (std::uint32_t num : order) {
        const auto loaded = mine.get(num);
        const bool same =
            num == edited ? loaded->as_int() == 1000 + t : *loaded == *family.expected.at(num);
        if (!same) ++mismatches[t];
      }
    }
    Document copy = mine.clone();  // copies made on the thread share the caches too
    if (copy.parse_count(family.numbers.back()) == 0) ++mismatches[t];
  });

  EXPECT_EQ(mismatches, std::vector<int>(thread_count, 0));
  for (std::uint32_t num : family.numbers) {
    // Two threads that miss at the same moment may both parse; never more than the threads.
    const auto count = doc.parse_count(num);
    EXPECT_GE(count, 1u) << num;
    EXPECT_LE(count, thread_count) << num;
    EXPECT_TRUE(*doc.get(num) == *family.expected.at(num)) << "edits stayed in their clones";
  }
}

}  // namespace
}  // namespace folvex_cos_tests
