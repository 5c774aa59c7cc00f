// Link edits carried out by the engine on a corpus file, saved and checked with qpdf.
#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "folvex/annot/links.h"
#include "folvex/engine/session.h"

namespace folvex_engine_tests {
namespace {

using folvex_annot::links::LinkAction;
using folvex_annot::links::LinkStyle;
using folvex_engine::DocId;
using folvex_engine::Edit;
using folvex_engine::Session;
namespace edits = folvex_engine::edits;

const char *corpus_links = "qpdf/link-annots.pdf";

// The objects of a file as qpdf --json=2 shows them, by "obj:N 0 R".
std::string qpdf_json(const std::filesystem::path &file) {
  return folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", file.string()}).output;
}

TEST(LinkEdits, AddChangeDeleteSaveAndReopen) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const DocId id = open_bytes(session, corpus_file(corpus_links));
  const std::size_t before = session.find(id)->links.size();
  ASSERT_GT(before, 0u);

  LinkStyle wide;
  wide.width = 20;
  wide.color = {1, 0, 0};
  wide.highlight = 2;
  ASSERT_TRUE(session.apply(id, Edit{edits::AddLink{LinkAction::to_page(2), wide, 0, {300, 300, 400, 320}}}));
  LinkStyle thin;
  thin.width = 0.1;
  thin.dashed = true;
  thin.highlight = 3;
  ASSERT_TRUE(session.apply(id, Edit{edits::AddLink{LinkAction::uri(" https://a.example/x "), thin, 1, {300, 300, 400, 320}}}));
  ASSERT_TRUE(session.apply(id, Edit{edits::AddLink{LinkAction::to_page(3), LinkStyle{}, 1, {300, 400, 400, 420}}}));
  const auto *record = session.find(id);
  ASSERT_EQ(record->links.size(), before + 3);

  // Change the first page's new link to a web address, and delete one of the file's own links.
  const auto page0 = std::find_if(record->links.begin(), record->links.end(), [](const auto &l) {
    return l.page == 0 && l.action == LinkAction::to_page(2);
  });
  ASSERT_NE(page0, record->links.end());
  const std::size_t new_index = page0->index;
  ASSERT_TRUE(session.apply(id, Edit{edits::ChangeLinkProperties{std::nullopt, LinkAction::uri("http://b.example"), std::nullopt, 0, new_index}}));
  ASSERT_TRUE(session.apply(id, Edit{edits::DeleteLink{0, 0}}));
  const auto nan_rect = session.apply(id, Edit{edits::ChangeLinkProperties{
                                              std::array<double, 4>{0, 0, NAN, 10}, std::nullopt, std::nullopt, 0, new_index - 1}});
  ASSERT_FALSE(nan_rect);
  EXPECT_EQ(nan_rect.error().message(), "the link area is too small");

  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved) << saved.error().message();
  folvex_testing::TempDir dir;
  const auto path = dir / "links.pdf";
  folvex_testing::write_file(path, **saved);
  EXPECT_EQ(qpdf_check(**saved).exit_code, 0) << qpdf_check(**saved).output;
  const std::string json = qpdf_json(path);
  EXPECT_NE(json.find("\"/W\": 12"), std::string::npos);
  EXPECT_NE(json.find("\"/W\": 0.5"), std::string::npos);
  EXPECT_NE(json.find("\"/H\": \"/O\""), std::string::npos);
  EXPECT_NE(json.find("\"/H\": \"/P\""), std::string::npos);
  EXPECT_NE(json.find("\"/URI\": \"u:https://a.example/x\""), std::string::npos);
  EXPECT_NE(json.find("\"/URI\": \"u:http://b.example\""), std::string::npos);
  EXPECT_NE(json.find("\"/S\": \"/URI\""), std::string::npos);
  EXPECT_NE(json.find("\"/Fit\""), std::string::npos);

  // Reopened, the listing and the summary read the links back.
  Session again;
  const DocId reopened = open_bytes(again, *saved);
  const auto &links = again.find(reopened)->links;
  EXPECT_EQ(links.size(), before + 2);
  const auto web = std::find_if(links.begin(), links.end(), [](const auto &l) {
    return l.action == LinkAction::uri("https://a.example/x");
  });
  ASSERT_NE(web, links.end());
  EXPECT_EQ(web->page, 1u);
  EXPECT_EQ(web->style.width, 0.5);
  EXPECT_TRUE(web->style.dashed);
  EXPECT_EQ(web->style.highlight, 3);
  const auto &summary = again.find(reopened)->info.links;
  EXPECT_TRUE(std::any_of(summary.begin(), summary.end(), [](const auto &l) {
    const auto *uri = std::get_if<folvex_render::inspect::LinkTarget::Uri>(&l.target.value);
    return uri && uri->uri == "http://b.example" && l.page == 0;
  }));
}

TEST(LinkEdits, RefusalsOfEmptyResults) {
  Session session;
  const DocId plain = open_bytes(session, buffer_of(one_page_pdf()));
  const auto none = session.apply(plain, Edit{edits::RemoveAllLinks{std::nullopt}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "there are no links to remove");
  const auto nothing = session.apply(plain, Edit{edits::CreateLinks{{}, LinkStyle{}}});
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().message(), "no web addresses were found");
  const auto bad = session.apply(plain, Edit{edits::AddLink{LinkAction::to_page(0), LinkStyle{}, 0, {0, 0, 1.5, 10}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, folvex_engine::EditError::Kind::Annot);
  EXPECT_EQ(bad.error().message(), "the link area is too small");

  const DocId linked = open_bytes(session, corpus_file(corpus_links));
  const std::size_t count = session.find(linked)->links.size();
  ASSERT_TRUE(session.apply(linked, Edit{edits::RemoveAllLinks{folvex_engine::PageList{0}}}));
  const auto &left = session.find(linked)->links;
  EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const auto &l) { return l.page == 0; }));
  EXPECT_LT(left.size(), count);
  const std::size_t left_count = left.size();
  ASSERT_TRUE(session.apply(linked, Edit{edits::CreateLinks{{{1, {{10, 10, 100, 30}, {10, 40, 100, 60}}, "https://c.example"}}, LinkStyle{}}}));
  EXPECT_EQ(session.find(linked)->links.size(), left_count + 2);
}

} // namespace
} // namespace folvex_engine_tests
