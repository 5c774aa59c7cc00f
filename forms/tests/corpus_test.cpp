// Every file of the corpus that opens is listed without a crash, and its listing is consistent.
#include <gtest/gtest.h>

#include <set>

#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "support.h"

namespace corpus_tests {

// Passwords of the corpus's encrypted files (its README); a file that opens with none of them
// is not listed.
const std::vector<std::optional<std::string>> corpus_passwords = {std::nullopt, "view", "user3",
                                                                  "asdfqwer", "wwwww"};

TEST(FormCorpus, EveryFileThatOpensIsListed) {
  std::size_t opened = 0, with_fields = 0;
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    const auto bytes = folvex_testing::read_file(path);
    const auto buffer =
        std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end());
    for (const auto &password : corpus_passwords) {
      auto doc = folvex_cos::document::Document::open_with_stream_limit(
          buffer, password, folvex_cos::document::max_stream_limit);
      if (!doc)
        continue;
      ++opened;
      const auto listed = folvex_forms::fields_with_adopted(*doc);
      with_fields += listed.fields.empty() ? 0 : 1;
      EXPECT_LE(listed.adopted, listed.fields.size());
      // Tab numbers are a numbering of the widgets on pages: each once, from 0 up.
      std::set<std::size_t> tabs;
      std::size_t on_pages = 0;
      for (const auto &field : listed.fields)
        for (const auto &widget : field.widgets) {
          if (!widget.page) {
            EXPECT_EQ(widget.tab, folvex_forms::no_tab);
            continue;
          }
          ++on_pages;
          tabs.insert(widget.tab);
          EXPECT_TRUE(widget.rotation % 90 == 0 && widget.rotation >= 0 && widget.rotation < 360);
        }
      EXPECT_EQ(tabs.size(), on_pages);
      if (!tabs.empty())
        EXPECT_EQ(*tabs.rbegin(), on_pages - 1);
      // Writing into real forms: each field refilled with its own value, then a reset, succeed
      // or refuse with a message, and never leave a field unlisted.
      if (!listed.fields.empty()) {
        auto copy = doc->clone();
        folvex_forms::scripting::NoScripts none;
        for (const auto &field : listed.fields) {
          const auto value = folvex_forms::value_of_strings(field.kind, field.values);
          if (!value)
            continue;
          if (auto done = folvex_forms::write_value(copy, field, *value, none); !done)
            EXPECT_FALSE(done.error().message().empty());
        }
        if (auto done = folvex_forms::reset(copy, std::nullopt); !done)
          EXPECT_FALSE(done.error().message().empty());
        EXPECT_EQ(folvex_forms::fields_with_adopted(copy).fields.size(), listed.fields.size());
      }
      break;
    }
  }
  EXPECT_GT(opened, 100u);
  EXPECT_GE(with_fields, 2u); // the signed files
}

} // namespace corpus_tests
