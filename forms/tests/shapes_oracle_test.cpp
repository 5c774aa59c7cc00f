// Damaged field trees as files in the wild shape them (written by field_shapes.py), listed as
// qpdf and pdftk list them, and listed alike by the form reader and the signature reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/forms/listing_memo.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "folvex/platform/json.h"
#include "folvex/sign/pdf.h"
#include "support.h"

namespace shapes_oracle_tests {

namespace fs = std::filesystem;
namespace json = folvex_platform::json;
using folvex_testing::require_tool;
using folvex_testing::run_tool;

// Full name to its widgets (object numbers) with the pages (from 1) each is on, and the type.
struct Listed {
  std::map<std::uint32_t, std::set<std::size_t>> widgets;
  std::string type; // "Tx", "Btn", "Ch", "Sig"
  bool operator==(const Listed &) const = default;
};
using Listing = std::map<std::string, Listed>;

std::string type_of(folvex_forms::FieldKind kind) {
  using K = folvex_forms::FieldKind;
  switch (kind) {
  case K::Text:
    return "Tx";
  case K::CheckBox:
  case K::Radio:
  case K::PushButton:
    return "Btn";
  case K::Combo:
  case K::List:
    return "Ch";
  case K::Signature:
    return "Sig";
  }
  return "";
}

Listing ours(const folvex_forms::Fields &fields) {
  Listing out;
  for (const auto &field : fields.fields) {
    EXPECT_FALSE(out.contains(field.name)) << "two fields named " << field.name;
    Listed &l = out[field.name];
    l.type = type_of(field.kind);
    for (const auto &w : field.widgets)
      for (const std::size_t p : w.pages)
        l.widgets[w.id.num].insert(p + 1);
  }
  return out;
}

// qpdf's rows, one per widget and page, folded by full name; widgets counted once per object.
Listing qpdf_listing(const fs::path &path) {
  Listing out;
  const auto run = run_tool({"qpdf", "--json=2", "--json-key=acroform", path.string()});
  // qpdf says 3 when it warns (a loop in the tree, a widget that /AcroForm does not reach).
  EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 3) << run.exit_code;
  const auto parsed = json::parse(run.output, 64);
  EXPECT_TRUE(parsed) << run.output.substr(0, 200);
  if (!parsed)
    return out;
  const auto *rows = parsed->find("acroform") ? parsed->find("acroform")->find("fields") : nullptr;
  if (!rows || !rows->array())
    return out;
  const auto text = [](const json::Value &v, std::string_view key) {
    const auto *found = v.find(key);
    return found && found->string() ? *found->string() : std::string();
  };
  for (const auto &row : *rows->array()) {
    Listed &l = out[text(row, "fullname")];
    l.type = text(row, "fieldtype").substr(1);
    const std::string object = text(*row.find("annotation"), "object"); // "N G R"
    const auto *page = row.find("pageposfrom1");
    l.widgets[static_cast<std::uint32_t>(std::stoul(object))].insert(
        static_cast<std::size_t>(page->number()));
  }
  return out;
}

// pdftk's field names and types ("Text", "Button", "Signature"), in its order.
std::vector<std::pair<std::string, std::string>> pdftk_fields(const fs::path &path) {
  const auto run = run_tool({"pdftk", path.string(), "dump_data_fields_utf8"});
  EXPECT_EQ(run.exit_code, 0);
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(run.output);
  std::string line, type;
  while (std::getline(lines, line)) {
    if (line.starts_with("FieldType: "))
      type = line.substr(11);
    else if (line.starts_with("FieldName: "))
      out.emplace_back(line.substr(11), type);
  }
  return out;
}

std::string pdftk_type(const std::string &ours) {
  return ours == "Tx" ? "Text" : ours == "Btn" ? "Button" : ours == "Ch" ? "Choice" : "Signature";
}

folvex_cos::document::Document open_file(const fs::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc) << path;
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

fs::path shapes(const folvex_testing::TempDir &dir) {
  const auto made =
      run_tool({"/usr/bin/python3", (fs::path(FOLVEX_FORMS_TEST_DIR) / "field_shapes.py").string(),
                dir.path().string()},
               true);
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return dir.path();
}

TEST(FieldShapes, ListedAsQpdfAndPdftkListThem) {
  if (!require_tool("qpdf") || !require_tool("pdftk"))
    return;
  folvex_testing::TempDir dir;
  const fs::path at = shapes(dir);
  // How pdftk's listing compares: by names and types, by the count of fields only (it names a
  // widget's own /T below its group, where qpdf names the group, and reads no widget of it
  // but that one), or not at all: it lists no field of a tree whose /Fields holds widgets, and
  // it overflows its stack on a cycle. Terminal fields of one name it lists once each, where
  // qpdf and this reader fold them by name: there its distinct names are compared.
  enum class Pdftk { Names, Count, None, Distinct };
  const std::pair<std::string, Pdftk> files[] = {
      {"named_kid.pdf", Pdftk::Count},        {"named_kid_other.pdf", Pdftk::Count},
      {"unlisted_terminal.pdf", Pdftk::None}, {"cyclic.pdf", Pdftk::None},
      {"shared_widget.pdf", Pdftk::Names},    {"parent_without_kids.pdf", Pdftk::None},
      {"same_named.pdf", Pdftk::Distinct},
  };
  for (const auto &[file, pdftk] : files) {
    SCOPED_TRACE(file);
    const fs::path path = at / file;
    const auto doc = open_file(path);
    const auto listed = folvex_forms::fields_with_adopted(doc);
    const Listing mine = ours(listed);
    EXPECT_EQ(mine, qpdf_listing(path));
    EXPECT_FALSE(mine.empty());
    if (pdftk == Pdftk::None)
      continue;
    auto theirs = pdftk_fields(path);
    if (pdftk == Pdftk::Distinct) {
      std::ranges::sort(theirs);
      theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
    }
    EXPECT_EQ(theirs.size(), mine.size());
    if (pdftk == Pdftk::Count)
      continue;
    for (const auto &[name, type] : theirs) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(mine.contains(name));
      EXPECT_EQ(pdftk_type(mine.at(name).type), type);
    }
  }
}

TEST(FieldShapes, TheSignatureReaderListsTheFormReadersSignatureFields) {
  folvex_testing::TempDir dir;
  const fs::path at = shapes(dir);
  for (const char *file :
       {"named_kid.pdf", "named_kid_other.pdf", "unlisted_terminal.pdf", "cyclic.pdf",
        "shared_widget.pdf", "parent_without_kids.pdf", "same_named.pdf"}) {
    SCOPED_TRACE(file);
    const auto doc = open_file(at / file);
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> forms, sign;
    for (const auto &field : folvex_forms::fields_with_adopted(doc).fields) {
      if (field.kind != folvex_forms::FieldKind::Signature)
        continue;
      auto &[name, widgets] = forms.emplace_back(field.name, std::vector<std::uint32_t>{});
      for (const auto &w : field.widgets)
        widgets.push_back(w.id.num);
    }
    for (const auto &field : folvex_sign::pdf::sig_fields(doc)) {
      auto &[name, widgets] = sign.emplace_back(field.name, std::vector<std::uint32_t>{});
      for (const auto &w : field.widgets)
        widgets.push_back(w.first->num);
    }
    EXPECT_FALSE(forms.empty());
    EXPECT_EQ(sign, forms);
  }
}

// Whether the pages added fields or widgets to what /Fields reaches, as the form reader's memo
// keeps it: where they added nothing, the signature reader of /Fields alone lists what the full
// walk lists; where they did, it is never told so.
TEST(FieldShapes, TheMemoSaysWhenThePagesAddedNothing) {
  folvex_testing::TempDir dir;
  const fs::path at = shapes(dir);
  for (const auto &[file, added] :
       {std::pair{"named_kid.pdf", false}, std::pair{"unlisted_terminal.pdf", false},
        std::pair{"shared_widget.pdf", false}, std::pair{"cyclic.pdf", true},
        std::pair{"parent_without_kids.pdf", true}}) {
    SCOPED_TRACE(file);
    const auto doc = open_file(at / file);
    const auto memo = folvex_forms::listing_memo(doc);
    ASSERT_TRUE(folvex_forms::memo_serves(*memo, doc));
    EXPECT_EQ(folvex_forms::memo_pages_added_nothing(*memo), !added);
    if (added)
      continue;
    const auto names = [](const std::vector<folvex_sign::pdf::Field> &fields) {
      std::vector<std::pair<std::string, std::size_t>> out;
      for (const auto &f : fields)
        out.emplace_back(f.name, f.widgets.size());
      return out;
    };
    EXPECT_EQ(names(folvex_sign::pdf::sig_fields(doc, folvex_sign::pdf::PageWidgets::NoneMissed)),
              names(folvex_sign::pdf::sig_fields(doc)));
  }
}

// A radio group whose widgets name it by /Parent alone is filled as any other: choosing its
// second button turns that widget on and the first off, and qpdf reads the saved value.
TEST(FieldShapes, AGroupItsWidgetsNameByParentAloneIsChosen) {
  if (!require_tool("qpdf"))
    return;
  folvex_testing::TempDir dir;
  const fs::path at = shapes(dir);
  for (const auto &[group, on, off, state] :
       {std::tuple{"veg", 23u, 22u, "1"}, std::tuple{"fruit", 52u, 51u, "Plum"}}) {
    SCOPED_TRACE(group);
    auto doc = open_file(at / "parent_without_kids.pdf");
    folvex_forms::scripting::NoScripts none;
    const folvex_forms::FieldValue choice{folvex_forms::FieldValue::Radio{state}};
    ASSERT_TRUE(folvex_forms::set_value_with(doc, group, choice, none));
    EXPECT_EQ(doc.get(on)->as_dict()->name("AS"), std::optional<std::string_view>(state));
    EXPECT_EQ(doc.get(off)->as_dict()->name("AS"), std::optional<std::string_view>("Off"));
    const auto written = folvex_cos::writer::write_full(doc, {});
    ASSERT_TRUE(written);
    const fs::path saved = dir.path() / fmt::format("{}.pdf", group);
    folvex_testing::write_file(saved, *written);
    const auto run = run_tool({"qpdf", "--json=2", "--json-key=acroform", saved.string()});
    const auto parsed = json::parse(run.output, 64);
    ASSERT_TRUE(parsed);
    std::set<std::string> values;
    for (const auto &row : *parsed->find("acroform")->find("fields")->array())
      if (*row.find("fullname")->string() == group)
        values.insert(*row.find("value")->string());
    EXPECT_EQ(values, std::set<std::string>{fmt::format("/{}", state)});
  }
}

// Buttons that are each their own field of one name are one radio group: every one of them can
// be chosen, which turns that widget on and the others off and writes the value into each field
// dictionary, as qpdf reads the saved file; same-named text fields take one value together.
TEST(FieldShapes, SameNamedTerminalFieldsAreOneField) {
  if (!require_tool("qpdf"))
    return;
  folvex_testing::TempDir dir;
  const fs::path at = shapes(dir);
  {
    const auto doc = open_file(at / "same_named.pdf");
    const auto listed = folvex_forms::fields_with_adopted(doc);
    std::vector<std::pair<std::string, std::size_t>> names;
    for (const auto &f : listed.fields)
      names.emplace_back(f.name, f.widgets.size());
    const std::vector<std::pair<std::string, std::size_t>> want{
        {"size", 3}, {"city", 2}, {"order.size", 1}, {"Approval", 1}};
    EXPECT_EQ(names, want);
  }
  struct Case {
    std::string field;
    folvex_forms::FieldValue value;
    std::string qpdf_value;          // every row of the name in qpdf's listing
    std::vector<std::string> states; // each widget's /AS as qpdf reads it, in /Fields order
  };
  using V = folvex_forms::FieldValue;
  const Case cases[] = {
      {"size", V{V::Radio{"Opt2"}}, "/Opt2", {"/Off", "/Opt2", "/Off"}},
      {"size", V{V::Radio{"Opt3"}}, "/Opt3", {"/Off", "/Off", "/Opt3"}},
      {"size", V{V::Radio{"Opt1"}}, "/Opt1", {"/Opt1", "/Off", "/Off"}},
      {"city", V{V::Text{"Nantes"}}, "u:Nantes", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.qpdf_value);
    auto doc = open_file(at / "same_named.pdf");
    folvex_forms::scripting::NoScripts none;
    const auto set = folvex_forms::set_value_with(doc, c.field, c.value, none);
    ASSERT_TRUE(set) << set.error().message();
    const auto written = folvex_cos::writer::write_full(doc, {});
    ASSERT_TRUE(written);
    const fs::path saved = dir.path() / "chosen.pdf";
    folvex_testing::write_file(saved, *written);
    EXPECT_EQ(run_tool({"qpdf", "--check", saved.string()}).exit_code, 0);
    const auto run = run_tool({"qpdf", "--json=2", "--json-key=acroform", saved.string()});
    const auto parsed = json::parse(run.output, 64);
    ASSERT_TRUE(parsed);
    std::size_t rows = 0;
    std::vector<std::string> states;
    for (const auto &row : *parsed->find("acroform")->find("fields")->array()) {
      const std::string name = *row.find("fullname")->string();
      const auto *value = row.find("value");
      if (name == "order.size") // the other field of that last name keeps its own (no) value
        EXPECT_FALSE(value && value->string());
      if (name != c.field)
        continue;
      ++rows;
      ASSERT_TRUE(value && value->string());
      EXPECT_EQ(*value->string(), c.qpdf_value);
      if (const auto *as = row.find("annotation")->find("appearancestate");
          as && as->string() && !as->string()->empty())
        states.push_back(*as->string());
    }
    EXPECT_EQ(rows, c.field == "size" ? 3u : 2u);
    EXPECT_EQ(states, c.states);
  }
}

} // namespace shapes_oracle_tests
