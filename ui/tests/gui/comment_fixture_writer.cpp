// Writes the Comments panel test's fixture with the annotation library through the engine's
// edits: a copy of a one-page file with a second blank page, comments by three authors in two
// colours, a text reply, a review state, a checkmark, a cloud and a locked note. Arguments: the
// source file and the file to write.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture_session.h"
#include "folvex/engine/session.h"
#include "folvex/ui/comments/drawing.h"

namespace {

namespace ed = folvex_engine::edits;
namespace s = folvex_annot::shapes;
using folvex_ui::comments::CommentTool;

bool apply(folvex_engine::Session& session, folvex_engine::DocId id, folvex_engine::Edit edit) {
  const std::string label = edit.label();
  if (auto done = session.apply(id, std::move(edit)); !done) {
    std::fprintf(stderr, "%s: %s\n", label.c_str(), done.error().message().c_str());
    return false;
  }
  return true;
}

// The index of the newest top-level comment on the page.
std::uint64_t newest(const folvex_engine::Session& session, folvex_engine::DocId id,
                     std::uint64_t page) {
  std::uint64_t index = 0;
  for (const auto& a : session.find(id)->info.annotations)
    if (a.page == page && !a.in_reply_to) index = std::max(index, a.index);
  return index;
}

}  // namespace

int main(int argc, char** argv) try {
  if (!fixture_session::usage_ok(argc, argv)) return 2;
  folvex_engine::Session session;
  const auto opened = fixture_session::open_fixture(session, argv[1]);
  if (!opened) return 1;
  const auto id = *opened;
  folvex_ui::comments::CommentPrefs prefs;
  prefs.styles = folvex_ui::comments::default_styles();
  const folvex_ui::comments::Rgb yellow{1, 0.94, 0}, blue{0, 0.47, 0.84};
  const auto add = [&](std::uint64_t page, const char* author, CommentTool tool,
                       folvex_annot::Shape shape, const char* text,
                       const folvex_ui::comments::Rgb& colour) {
    prefs.author = author;
    prefs.entry_for(tool)->color = colour;
    if (!apply(session, id, folvex_ui::comments::new_comment(page, prefs, tool, std::move(shape), text)))
      return std::uint64_t{0};
    return newest(session, id, page);
  };
  bool ok = apply(session, id, ed::InsertBlankPage{1});
  const auto note = add(0, "Ada Byron", CommentTool::Note,
                        folvex_annot::Shape{s::Note{{100, 700}, folvex_annot::NoteIcon::Comment}},
                        "Check the totals", yellow);
  const auto square = add(0, "Bo Chen", CommentTool::Square,
                          folvex_annot::Shape{s::Rectangle{{300, 500, 420, 600}}},
                          "Fix the margin", blue);
  ok = ok && apply(session, id, ed::ReplyToComment{"Agreed", "Bo Chen", 0, note});
  ok = ok && apply(session, id, ed::SetCheckmark{"Cy Dee", 0, note, true});
  ok = ok && apply(session, id, ed::SetCommentStatus{"Ada Byron", 0, square, 1});
  add(1, "Cy Dee", CommentTool::Cloud,
      folvex_annot::Shape{s::Polygon{true, {{100, 600}, {250, 600}, {175, 450}}}}, "Cloudy", blue);
  const auto locked = add(1, "Ada Byron", CommentTool::Note,
                          folvex_annot::Shape{s::Note{{400, 300}, folvex_annot::NoteIcon::Note}},
                          "Locked one", yellow);
  ok = ok && apply(session, id, ed::SetCommentLocked{1, locked, true});
  return ok && fixture_session::save_fixture(session, id, argv[2]) ? 0 : 1;
} catch (...) {
  std::fprintf(stderr, "the fixture could not be written\n");
  return 1;
}
