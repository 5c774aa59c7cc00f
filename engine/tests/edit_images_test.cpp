// Changing placed images through the session on pages ghostscript wrote and on an encrypted
// corpus file, saved and checked with qpdf, pdfimages, pdftotext and mutool's renderings.
#include <gtest/gtest.h>

#include <sstream>

#include "edit_test_support.h"
#include "folvex/edit/images.h"
#include "folvex/engine/session.h"
#include "folvex/model/pages.h"
#include "render_compare.h"

namespace edit_images_test {
namespace {

using folvex_engine::ImageEdit;
using folvex_engine::Session;
namespace edits = folvex_engine::edits;
using Box = render_compare::Box;

// Ghostscript produces the page from a PostScript source, so these tests work on content in the
// form that a real PDF writer gives it. The exit code is checked with EXPECT because GoogleTest
// allows ASSERT only in functions that return void.
folvex_cos::bytes::SharedBuffer placed_pictures(const folvex_testing::TempDir& dir) {
  const auto out = dir / "pictures.pdf";
  const auto run = folvex_testing::run_tool(
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=" + out.string(),
       std::string(FOLVEX_ENGINE_TESTS_DIR) + "/placed_pictures.ps"},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(out));
}

// One row of pdfimages -list: page, width, height and resolution.
struct Listed {
  int page = 0;
  int width = 0;
  int height = 0;
  int x_ppi = 0;
  int y_ppi = 0;
  // The defaulted comparison covers all five fields, which lets the tests compare whole lists with
  // one assertion and makes the order of rows count.
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> listed_images(const std::string& path) {
  const auto run = folvex_testing::run_tool({"pdfimages", "-list", path});
  EXPECT_EQ(run.exit_code, 0);
  std::vector<Listed> out;
  std::istringstream in(run.output);
  std::string line;
  // The first two lines are the column headings and a row of dashes, so both are read and dropped.
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    Listed item;
    std::string skip;
    // The columns are read by position: page, then the image number and type, which are skipped,
    // then width and height. A change in the tool's column order would put wrong numbers into the
    // fields without any error here.
    row >> item.page >> skip >> skip >> item.width >> item.height;
    for (int i = 0; i < 6; ++i) row >> skip;  // color comp bpc enc interp object
    row >> skip >> item.x_ppi >> item.y_ppi;  // the object's generation, then resolution
    out.push_back(item);
  }
  return out;
}

std::string text_of_file(const std::string& path) {
  return folvex_testing::run_tool({"pdftotext", "-layout", path, "-"}).output;
}

// The boxes of the images of a page and the page's crop box, read from a file.
struct PageBoxes {
  std::vector<Box> images;
  Box crop{};
};

// The page counts from zero. The boxes keep the order in which the engine lists the images, and
// the tests use that same order as the image index of an edit.
PageBoxes boxes_of(const folvex_cos::bytes::SharedBuffer& bytes, std::uint64_t page) {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  PageBoxes out;
  // The failed check above does not stop the function, so an unopened document ends here with no
  // images. The callers then fail on their count of images before they index into the list.
  if (!doc) return out;
  const auto images = folvex_edit::images::page_images(*doc, page);
  EXPECT_TRUE(images);
  if (images)
    for (const auto& image : *images) out.images.push_back(image.bbox);
  const auto record = folvex_model::pages::page_at(*doc, page);
  const auto crop = record->crop(*doc);
  out.crop = {crop.x0, crop.y0, crop.x1, crop.y1};
  return out;
}

folvex_cos::bytes::SharedBuffer file_buffer(const std::string& path) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
}

TEST(EditImages, MovesAndTurnsPicturesOfAGhostscriptPage) {
  for (const char* tool : {"gs", "qpdf", "pdfimages", "pdftotext", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const auto input = placed_pictures(dir);
  const std::string original = (dir / "original.pdf").string();
  folvex_testing::write_file(original, *input);
  const auto before = boxes_of(input, 0);
  ASSERT_EQ(before.images.size(), 2u);
  // The resolution tells the placed size: 80 pixels at 48 per inch span 80 / 48 * 72 = 120 points,
  // and 60 pixels span 90. The second picture has the same pixels but is placed larger.
  ASSERT_EQ(listed_images(original),
            (std::vector<Listed>{{1, 80, 60, 48, 48}, {1, 80, 60, 32, 31}}));

  Session session;
  const auto id = folvex_engine_tests::open_bytes(session, input);
  // The plain picture to half its size at its lower left corner (pdfimages then finds twice
  // the resolution); the clipped one a quarter turn, which keeps its resolution.
  ASSERT_TRUE(session.apply(id, edits::EditImage{{ImageEdit::Move{{40, 60, 100, 105}}}, 0, 0}));
  // The last two values are the page and the image on it, both counted from zero, so this turns
  // the second picture of the first page.
  ASSERT_TRUE(session.apply(id, edits::EditImage{{ImageEdit::Rotate{90}}, 0, 1}));
  const auto saved = folvex_engine_tests::save_checked(session, id);
  // The new box is 60 by 45 points, so 80 / 60 * 72 and 60 / 45 * 72 both give 96. The pixel size
  // stays 80 by 60, which shows that the picture was placed anew and not resampled.
  EXPECT_EQ(listed_images(saved->path),
            (std::vector<Listed>{{1, 80, 60, 96, 96}, {1, 80, 60, 32, 31}}));
  EXPECT_EQ(text_of_file(saved->path), text_of_file(original));
  const auto after = boxes_of(file_buffer(saved->path), 0);
  ASSERT_EQ(after.images.size(), 2u);
  EXPECT_EQ(after.images[0], (Box{40, 60, 100, 105}));
  // A moved picture uncovers its old place and covers a new one, so pixels may change in the boxes
  // from before as well as those from after. Anything outside them has to look the same.
  std::vector<Box> changed = before.images;
  changed.insert(changed.end(), after.images.begin(), after.images.end());
  render_compare::expect_changes_within_boxes(render_compare::render(original, 0, dir),
                                              render_compare::render(saved->path, 0, dir),
                                              changed, before.crop, 1);

  // Edits add up in the session, so this deletes the picture that was moved above, and the row
  // that remains belongs to the turned one.
  ASSERT_TRUE(session.apply(id, edits::EditImage{{ImageEdit::Delete{}}, 0, 0}));
  const auto deleted = folvex_engine_tests::save_checked(session, id);
  EXPECT_EQ(listed_images(deleted->path), (std::vector<Listed>{{1, 80, 60, 32, 31}}));
  EXPECT_EQ(text_of_file(deleted->path), text_of_file(original));
  // The 3 is the number of edits applied in this test: move, rotate and delete. Adding or removing
  // an edit above means changing it too.
  folvex_engine_tests::expect_undo_restores(session, id, input, 3);
}

TEST(EditImages, FlipsAndDeletesPicturesOfAnEncryptedFile) {
  for (const char* tool : {"qpdf", "pdfimages", "pdftotext", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const auto path = folvex_testing::corpus_dir() / "qpdf/encrypted-with-images.pdf";
  const auto input = file_buffer(path.string());
  const auto before = boxes_of(input, 0);
  ASSERT_EQ(before.images.size(), 2u);
  const auto listed_before = listed_images(path.string());
  // Three rows in all, with two pictures on the first page, leave one for the second page. The
  // comparison after saving relies on that order when it expects the first two rows to remain.
  ASSERT_EQ(listed_before.size(), 3u);

  Session session;
  const auto id = folvex_engine_tests::open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, edits::EditImage{{ImageEdit::Flip{true}}, 0, 1}));
  // Page index 1 is the second page, and its only picture has index 0.
  ASSERT_TRUE(session.apply(id, edits::EditImage{{ImageEdit::Delete{}}, 1, 0}));
  const auto saved = folvex_engine_tests::save_checked(session, id);
  // The flipped picture keeps its size; page 2 has one picture fewer.
  EXPECT_EQ(listed_images(saved->path),
            (std::vector<Listed>{listed_before[0], listed_before[1]}));
  EXPECT_EQ(text_of_file(saved->path), text_of_file(path.string()));
  // A flip stays inside the picture's own box, so the box from before is the only area that may
  // change, and no second one is needed as for a move.
  render_compare::expect_changes_within(render_compare::render(path.string(), 0, dir),
                                        render_compare::render(saved->path, 0, dir),
                                        before.images[1], before.crop, 1);
  // The box has to be read from the input, because the saved file no longer has the deleted
  // picture to ask about.
  const auto page2 = boxes_of(input, 1);
  render_compare::expect_changes_within(render_compare::render(path.string(), 1, dir),
                                        render_compare::render(saved->path, 1, dir),
                                        page2.images[0], page2.crop, 1);
}

TEST(EditImages, RefusesWhatItCannotDo) {
  folvex_testing::TempDir dir;
  Session session;
  const auto id = folvex_engine_tests::open_bytes(session, placed_pictures(dir));
  struct Case {
    ImageEdit edit;
    std::uint64_t index;
    std::string want;
  };
  // The page has two pictures, so index 2 is the first one out of range. Messages count from one,
  // which turns page 0 and index 2 into "page 1" and "image 3". The replacement is named like a
  // PNG file but holds just the three letters "png", so the name alone does not get it accepted.
  const std::vector<Case> cases = {
      {{ImageEdit::Rotate{45}}, 0, "images turn by quarter turns only"},
      {{ImageEdit::Delete{}}, 2, "page 1 has no image 3"},
      {{ImageEdit::Replace{folvex_engine_tests::buffer_of("png"), "a.png"}}, 0,
       "a.png: use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image"},
  };
  // The cases share one session. As none of the edits is accepted, each case still meets the page
  // with its two pictures.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    const auto done = session.apply(id, edits::EditImage{c.edit, 0, c.index});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.want);
  }
}

}  // namespace
}  // namespace edit_images_test
