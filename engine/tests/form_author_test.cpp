// Authoring a form through the session: one field of each kind added to a file with links and
// to a reportlab form, then renamed, made a comb, sorted, turned, calculated, given actions,
// duplicated and deleted; the saves read back by qpdf and pdftk, drawn by mutool, and undone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/platform/json.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

namespace fs = std::filesystem;
namespace author = folvex_forms::author;
namespace edits = folvex_engine::edits;
using folvex_engine::Session;
using folvex_forms::actions::FieldAction;
using folvex_forms::actions::Trigger;
using folvex_testing::run_tool;
using NewField = author::NewField;

// The stream is a temporary, so the file is flushed and closed when the statement ends; the tools
// run on the path right afterwards rely on that. Binary mode keeps the bytes, and so the PDF's
// offsets, unchanged on every platform.
void keep_bytes(const fs::path &path, const folvex_cos::bytes::Buffer &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Pages are counted from 0 here, while qpdf reports them from 1: a field added on page 0 is
// expected back on page 1. Without a name the session picks one from the kind and a number, such
// as "Date1" or "List Box1", and the later steps address the field by it.
edits::AddField add(std::optional<std::string> name, NewField kind, std::uint64_t page,
                    folvex_engine::Rect rect) {
  return {std::move(name), std::move(kind), page, rect};
}

// The name is the field's full name at the time the edit is applied. A property left unset in
// props is meant to stay as it is, so each change below sets just what it tests.
edits::ChangeFieldProperties change(std::string name, author::FieldProps props) {
  return {std::move(name), std::make_shared<const author::FieldProps>(std::move(props))};
}

// A field as qpdf lists it: type, flags and the pages of its widgets.
struct QpdfField {
  std::string type;
  std::int64_t flags = 0;
  // A multiset, because two widgets of one field can share a page: the two radio buttons of
  // "Colour" give {2, 2}, which a plain set would reduce to {2}.
  std::multiset<std::int64_t> pages;
};

// Reads the fields back through qpdf, independently of the engine's own reader. A listing without
// a field array gives an empty map, so the callers' checks for a name then fail.
std::map<std::string, QpdfField> qpdf_fields(const fs::path &path) {
  std::map<std::string, QpdfField> out;
  const auto json = run_tool({"qpdf", "--json=2", "--json-key=acroform", path.string()});
  const auto parsed = folvex_platform::json::parse(json.output, 64);
  EXPECT_TRUE(parsed);
  const auto *rows = parsed ? parsed->find("acroform")->find("fields") : nullptr;
  if (!rows || !rows->array())
    return out;
  for (const auto &row : *rows->array()) {
    const auto text = [&](std::string_view key) {
      const auto *v = row.find(key);
      return v && v->string() ? *v->string() : std::string();
    };
    // qpdf lists a row per widget, so rows with the same full name meet in one entry: type and
    // flags are overwritten by the later row, while the pages add up.
    auto &f = out[text("fullname")];
    f.type = text("fieldtype");
    if (const auto *flags = row.find("fieldflags"); flags && flags->is_number())
      f.flags = static_cast<std::int64_t>(flags->number());
    if (const auto *page = row.find("pageposfrom1"); page && page->is_number())
      f.pages.insert(static_cast<std::int64_t>(page->number()));
  }
  return out;
}

// Collects the full names pdftk sees; a name dumped twice counts once. The result is compared with
// the names from qpdf_fields, so the two tools have to agree on the whole form.
std::set<std::string> pdftk_names(const fs::path &path) {
  const auto dump = run_tool({"pdftk", path.string(), "dump_data_fields_utf8"});
  EXPECT_EQ(dump.exit_code, 0);
  std::set<std::string> out;
  std::size_t at = 0;
  while ((at = dump.output.find("FieldName: ", at)) != std::string::npos) {
    // Steps over "FieldName: ", which is 11 characters, so that at stands on the name itself. The
    // text then runs to the end of the line, and the next search starts from there.
    at += 11;
    out.insert(dump.output.substr(at, dump.output.find('\n', at) - at));
  }
  return out;
}

struct Source {
  // Chooses the branch in source_bytes, and also names the test instance and the copy kept on
  // request, so it has to be valid in both a test name and a file name.
  const char *what;
  std::string rename_from; // a field the source has, or that the test adds first
  std::string renamed;     // its full name after renaming it 'road'
  std::size_t pages;
};

class FormAuthoring : public testing::TestWithParam<Source> {};

// Returns the PDF the session opens, as a string the test keeps to the end: it is compared with
// the start of the first save and with the whole file after undoing. "links" comes from the
// corpus; any other source is generated afresh in dir, which must outlive the call to the script.
std::string source_bytes(const Source &source, const folvex_testing::TempDir &dir) {
  if (std::string_view(source.what) == "links") {
    const auto bytes =
        folvex_testing::read_file(folvex_testing::corpus_dir() / "qpdf/link-annots.pdf");
    return std::string(bytes.begin(), bytes.end());
  }
  const auto out = dir / "form.pdf";
  const auto made = run_tool(
      {"/usr/bin/python3",
       (fs::path(FOLVEX_ENGINE_TESTS_DIR) / "reportlab_author_form.py").string(), out.string()});
  EXPECT_EQ(made.exit_code, 0) << "python3-reportlab and qpdf are needed (scripts/install-deps)";
  const auto bytes = folvex_testing::read_file(out);
  return std::string(bytes.begin(), bytes.end());
}

// All edits go into one session in a fixed order, since later ones name fields that earlier ones
// made. The save is then checked three ways: its bytes against the original, its fields through
// qpdf and pdftk, and its details through the engine's own reader. Undo and redo come last because
// they need the complete history.
TEST_P(FormAuthoring, EveryKindAddedChangedDuplicatedAndDeleted) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf") && folvex_testing::require_tool("pdftk"));
  const Source &source = GetParam();
  folvex_testing::TempDir dir;
  const std::string original = source_bytes(source, dir);
  Session session;
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(original), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);

  std::vector<folvex_engine::Edit> steps;
  // The file with links has no field to rename, so "Street" is added first; the reportlab form
  // brings "Address.street" itself.
  if (source.rename_from == "Street")
    steps.push_back(add("Street", {NewField::Text{}}, 0, {300, 740, 500, 760}));
  steps.push_back(add("Total", {NewField::Text{}}, 0, {300, 700, 400, 720}));
  steps.push_back(add("Code", {NewField::Text{true}}, 0, {300, 660, 400, 680}));
  steps.push_back(add(std::nullopt, {NewField::Date{}}, 0, {300, 620, 400, 640}));
  steps.push_back(add(std::nullopt, {NewField::CheckBox{}}, 0, {300, 580, 318, 598}));
  // Both buttons give the group name "Colour", so they become two widgets of one field instead of
  // two fields. Page index 1 is the second page.
  steps.push_back(add(std::nullopt, {NewField::Radio{"Red", "Colour"}}, 1, {300, 540, 318, 558}));
  steps.push_back(add(std::nullopt, {NewField::Radio{"Blue", "Colour"}}, 1, {330, 540, 348, 558}));
  // The options are deliberately out of order: once the sort flag is set below, "Apple" has to
  // come before "pear", which is first here.
  steps.push_back(add(std::nullopt, {NewField::Combo{{"pear", "Apple", "fig"}, false}}, 0,
                      {300, 500, 400, 520}));
  steps.push_back(add(std::nullopt, {NewField::List{{"x", "y"}, true}}, 0, {300, 400, 400, 460}));
  steps.push_back(add(std::nullopt, {NewField::Button{"Press"}}, 0, {300, 340, 400, 370}));
  steps.push_back(add(std::nullopt, {NewField::Image{}}, 0, {300, 260, 400, 320}));
  steps.push_back(add(std::nullopt, {NewField::Signature{}}, 0, {300, 200, 450, 240}));
  author::FieldProps rename;
  // This is the last part of the name alone. A parent's part stays, so "Address.street" becomes
  // "Address.road" and not "road".
  rename.name = "road";
  steps.push_back(change(source.rename_from, rename));
  author::FieldProps comb;
  // A comb divides the field into max_len cells, so the length is set in the same edit as the
  // flag. 16777216 is 2^24, the comb bit of a text field's /Ff.
  comb.max_len = std::optional<std::size_t>(6);
  comb.flags = {{16777216, true}};
  steps.push_back(change("Code", comb));
  author::FieldProps sorted;
  // 524288 is 2^19, the sort bit of a choice field. It joins the combo bit the dropdown already
  // has, giving the sum expected below.
  sorted.flags = {{524288, true}};
  steps.push_back(change("Dropdown1", sorted));
  author::FieldProps turned;
  // The first number picks the widget within the field, the second is its angle in degrees; the
  // reread checks the same widget 0 for 90.
  turned.rotation = std::pair<std::size_t, std::int64_t>{0, 90};
  steps.push_back(change("List Box1", turned));
  author::FieldProps total;
  // A calculated field also has to be entered in the form's /CO array, which sets the order of
  // calculation; the reread looks for "Total" there.
  total.calculate = folvex_forms::af::Calculate{
      folvex_forms::af::Calculate::Simple{folvex_forms::af::SimpleOp::Sum, {"Code"}}};
  steps.push_back(change("Total", total));
  author::FieldProps pressed;
  // Two triggers with different action types, and a script with letters outside ASCII, so that the
  // comparison after rereading also covers text encoding.
  pressed.actions = folvex_forms::actions::ActionList{
      {Trigger::MouseUp, {FieldAction::ResetForm{}}},
      {Trigger::Focus, {FieldAction::JavaScript{"app.alert(\"Größe\");"}}}};
  steps.push_back(change("Button1", pressed));
  author::FieldProps star;
  star.check_style = author::CheckStyle{author::CheckStyle::Star};
  steps.push_back(change("Check Box1", star));
  // Comes after the calculation is set. "Total" is on page 0 already, so pages 1 and 2 give it
  // three widgets, which qpdf reports as {1, 2, 3}.
  steps.push_back(edits::DuplicateField{"Total", {1, 2}});
  for (const auto &edit : steps) {
    const auto done = session.apply(*id, edit);
    // Stops at the first failure, since the steps after it may need the field it should have made.
    ASSERT_TRUE(done) << edit.label() << ": " << done.error().message();
  }
  // A second duplication onto the same pages is refused with the field's name.
  const auto again = session.apply(*id, edits::DuplicateField{"Total", {1, 2}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "Total is already on those pages");

  // The field about to be deleted is an object of the whole file until it is deleted.
  const auto objects_of = [&](const folvex_cos::bytes::SharedBuffer &bytes) {
    const auto file = dir / "objects.pdf";
    keep_bytes(file, *bytes);
    return run_tool({"qpdf", "--json=2", "--json-key=qpdf", file.string()}).output;
  };
  // qpdf's JSON writes a text string with the prefix "u:". Finding the title in a full save before
  // the deletion gives meaning to its absence from the full save at the end.
  const std::string date_title = "\"/T\": \"u:Date1\"";
  EXPECT_NE(objects_of(*session.save_full_bytes(*id)).find(date_title), std::string::npos);
  ASSERT_TRUE(session.apply(*id, edits::DeleteField{"Date1"}));

  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto path = dir / "authored.pdf";
  keep_bytes(path, **saved);
  // With this variable set to an existing directory, the authored file outlives the temporary one
  // and can be opened by hand.
  if (const char *keep = std::getenv("FOLVEX_KEEP_AUTHORED"))
    keep_bytes(fs::path(keep) / (std::string(source.what) + ".pdf"), **saved);
  // The save appends an update, leaving the original bytes as an exact prefix. The size is
  // asserted first because the iterator range below would otherwise run past the end.
  ASSERT_GE((*saved)->size(), original.size());
  EXPECT_EQ(std::string((*saved)->begin(),
                        (*saved)->begin() + static_cast<std::ptrdiff_t>(original.size())),
            original);
  EXPECT_EQ(run_tool({"qpdf", "--check", path.string()}).exit_code, 0);

  const auto fields = qpdf_fields(path);
  const std::string road = source.renamed;
  struct Want {
    std::string name, type;
    std::int64_t flags;
    std::multiset<std::int64_t> pages;
  };
  // Flags are sums of /Ff bits: 49152 is 32768 (radio) plus 16384 (no toggling off), 131072 is a
  // combo box, 2097152 is multiple selection, and 65536 is a push button, which the image field is
  // as well.
  const std::vector<Want> wants = {
      {road, "/Tx", 0, {1}},
      {"Total", "/Tx", 0, {1, 2, 3}},
      {"Code", "/Tx", 16777216, {1}},
      {"Check Box1", "/Btn", 0, {1}},
      {"Colour", "/Btn", 49152, {2, 2}},
      {"Dropdown1", "/Ch", 131072 | 524288, {1}},
      {"List Box1", "/Ch", 2097152, {1}},
      {"Button1", "/Btn", 65536, {1}},
      {"Image1", "/Btn", 65536, {1}},
      {"Signature1", "/Sig", 0, {1}},
  };
  for (const auto &want : wants) {
    SCOPED_TRACE(want.name);
    // Has to stop here on a missing name, as at() below would throw.
    ASSERT_TRUE(fields.contains(want.name));
    const auto &f = fields.at(want.name);
    EXPECT_EQ(f.type, want.type);
    EXPECT_EQ(f.flags, want.flags);
    EXPECT_EQ(f.pages, want.pages);
  }
  EXPECT_FALSE(fields.contains("Date1"));
  EXPECT_FALSE(fields.contains(source.rename_from));
  std::set<std::string> listed;
  for (const auto &[name, f] : fields)
    listed.insert(name);
  EXPECT_EQ(pdftk_names(path), listed);

  // What was written, read back from the saved file.
  auto reread = folvex_cos::document::Document::open_with_stream_limit(
      *saved, std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(reread);
  const auto read = folvex_forms::fields_with_adopted(*reread);
  // Returns a copy and dereferences the match unchecked, so it may be asked just for names known
  // to be in the file; the loop over wants has established those used below.
  const auto find = [&](std::string_view name) {
    return *std::find_if(read.fields.begin(), read.fields.end(),
                         [&](const auto &f) { return f.name == name; });
  };
  const auto form = folvex_forms::acroform(*reread);
  ASSERT_TRUE(form);
  const auto *co = form->get("CO");
  ASSERT_TRUE(co && co->as_array());
  // "Total" was the last field given a calculation, so it stands at the end of /CO, after entries
  // the source may have had.
  EXPECT_EQ(co->as_array()->back().as_ref(), find("Total").id);
  EXPECT_EQ(find("Code").max_len, std::optional<std::size_t>(6));
  EXPECT_EQ(find("Dropdown1").options.front().second, "Apple");
  EXPECT_EQ(find("List Box1").widgets[0].rotation, 90);
  EXPECT_EQ(folvex_forms::actions::field_actions(*reread, "Button1").value(), (*pressed.actions));

  // Undoing every edit gives back the file as it came.
  while (session.undo(*id))
    ;
  const auto undone = session.save_bytes(*id);
  ASSERT_TRUE(undone);
  EXPECT_EQ(std::string((*undone)->begin(), (*undone)->end()), original);

  // Redone, the same update is saved again; written whole, the deleted field's object is gone.
  while (session.redo(*id))
    ;
  const auto redone = session.save_bytes(*id);
  ASSERT_TRUE(redone);
  // The save stamps its time into /ModDate: a later second is the only difference allowed.
  const auto undated = [](const folvex_cos::bytes::Buffer &bytes) {
    std::string text(bytes.begin(), bytes.end());
    for (std::size_t at = text.find("/ModDate ("); at != std::string::npos;
         at = text.find("/ModDate (", at + 1)) {
      const std::size_t end = text.find(')', at);
      if (end == std::string::npos)
        break;
      // Writes zeros over the date, starting after the 10 characters of "/ModDate (" and stopping
      // before the closing bracket. The length stays the same, so both texts remain aligned and
      // any other difference shows.
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(at) + 10,
                text.begin() + static_cast<std::ptrdiff_t>(end), '0');
    }
    return text;
  };
  EXPECT_EQ(undated(**redone), undated(**saved));
  const auto whole = session.save_full_bytes(*id);
  ASSERT_TRUE(whole) << whole.error().message();
  const auto whole_path = dir / "whole.pdf";
  keep_bytes(whole_path, **whole);
  EXPECT_EQ(run_tool({"qpdf", "--check", whole_path.string()}).exit_code, 0);
  const auto objects = objects_of(*whole);
  // The appended save still carries the older bytes, so the removal is checked in the file written
  // whole. The date format script must not remain as an orphan either, and the field count below
  // shows that nothing else was lost.
  EXPECT_EQ(objects.find(date_title), std::string::npos);
  EXPECT_EQ(objects.find("AFDate_FormatEx"), std::string::npos);
  EXPECT_EQ(qpdf_fields(whole_path).size(), fields.size());
}

INSTANTIATE_TEST_SUITE_P(Sources, FormAuthoring,
                         testing::Values(Source{"links", "Street", "road", 4},
                                         Source{"reportlab", "Address.street", "Address.road", 3}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
} // namespace folvex_engine_tests
