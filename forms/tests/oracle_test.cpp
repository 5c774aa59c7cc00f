// Listings of forms made by other programs, checked widget by widget against qpdf's own listing
// (qpdf --json=2 --json-key=acroform: one row per widget).
#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "folvex/forms/read.h"
#include "folvex/platform/json.h"
#include "support.h"

namespace oracle_tests {

namespace fs = std::filesystem;
namespace json = folvex_platform::json;
using folvex_testing::require_tool;
using folvex_testing::run_tool;

// Value strings of a qpdf JSON value: text strings ("u:", "b:" hex), names ("/N"), arrays of
// them; a lone /Off and references (dictionaries, as signature values are) give none.
std::vector<std::string> qpdf_values(const json::Value *v) {
  std::vector<std::string> out;
  if (!v || v->is_null())
    return out;
  const auto one = [](const std::string &s) -> std::optional<std::string> {
    if (s.starts_with("u:"))
      return s.substr(2);
    if (s.starts_with("b:")) {
      std::string bytes;
      for (std::size_t i = 2; i + 1 < s.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
      return folvex_cos::object::PdfString::text_of(bytes);
    }
    if (s.starts_with("/"))
      return folvex_forms::name_text(s.substr(1));
    return std::nullopt; // "N G R"
  };
  if (const auto *items = v->array()) {
    for (const auto &item : *items)
      if (item.string())
        if (auto s = one(*item.string()))
          out.push_back(*s);
    return out;
  }
  if (v->string())
    if (auto s = one(*v->string()); s && *v->string() != "/Off")
      out.push_back(*s);
  return out;
}

std::string text_at(const json::Value &row, std::string_view key) {
  const auto *v = row.find(key);
  return v && v->string() ? *v->string() : std::string();
}

// The /TU of an object as qpdf reads it.
std::optional<std::string> qpdf_tooltip(const fs::path &path, folvex_cos::object::ObjRef id) {
  const auto out = run_tool({"qpdf", "--json=2", "--json-key=qpdf",
                             fmt::format("--json-object={}", id.num), path.string()});
  const auto parsed = json::parse(out.output, 64);
  if (!parsed || !parsed->find("qpdf") || !parsed->find("qpdf")->array() ||
      parsed->find("qpdf")->array()->size() < 2) {
    ADD_FAILURE() << "qpdf did not show object " << id.num;
    return std::nullopt;
  }
  const auto &shown = (*parsed->find("qpdf")->array())[1];
  const auto *object = shown.find(fmt::format("obj:{}", id));
  const auto *value = object ? object->find("value") : nullptr;
  const auto values = qpdf_values(value ? value->find("/TU") : nullptr);
  if (values.empty())
    return std::nullopt;
  return values.front();
}

// Compares the listing of the file with qpdf's; answers how many widgets agreed.
std::size_t check_against_qpdf(const fs::path &path) {
  SCOPED_TRACE(path.string());
  const auto bytes = folvex_testing::read_file(path);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  if (!doc)
    return 0;
  const auto listed = folvex_forms::fields_with_adopted(*doc);

  const auto out = run_tool({"qpdf", "--json=2", "--json-key=acroform", path.string()});
  // qpdf says 3 when it warns (a widget that /AcroForm does not reach, for one).
  EXPECT_TRUE(out.exit_code == 0 || out.exit_code == 3) << out.exit_code;
  const auto parsed = json::parse(out.output, 64);
  EXPECT_TRUE(parsed) << out.output.substr(0, 200);
  if (!parsed)
    return 0;
  const auto *rows = parsed->find("acroform") ? parsed->find("acroform")->find("fields") : nullptr;
  EXPECT_TRUE(rows && rows->array());
  if (!rows || !rows->array())
    return 0;
  std::map<std::string, const json::Value *> by_widget;
  for (const auto &row : *rows->array()) {
    const auto *annotation = row.find("annotation");
    by_widget[annotation ? text_at(*annotation, "object") : std::string()] = &row;
  }

  std::size_t agreed = 0, typed_rows = 0;
  for (const auto &row : *rows->array())
    typed_rows += text_at(row, "fieldtype").empty() ? 0 : 1;
  for (const auto &field : listed.fields) {
    for (const auto &widget : field.widgets) {
      const std::string object = fmt::format("{}", widget.id);
      SCOPED_TRACE(field.name + " widget " + object);
      const auto it = by_widget.find(object);
      if (it == by_widget.end()) {
        ADD_FAILURE() << "qpdf lists no such widget";
        continue;
      }
      const json::Value &row = *it->second;
      EXPECT_EQ(text_at(row, "fullname"), field.name);
      const std::string type = text_at(row, "fieldtype");
      const auto *flags = row.find("fieldflags");
      EXPECT_EQ(flags && flags->is_number() ? static_cast<std::uint32_t>(flags->number()) : 0u,
                field.flags);
      EXPECT_EQ(folvex_forms::kind_of(type.empty() ? type : type.substr(1), field.flags),
                field.kind);
      EXPECT_EQ(qpdf_values(row.find("value")), field.values);
      EXPECT_EQ(qpdf_values(row.find("defaultvalue")), field.defaults);
      if (widget.id == field.id) {
        // qpdf's alternative name falls back to the full name without /TU.
        EXPECT_EQ(text_at(row, "alternativename"), field.tooltip.value_or(field.name));
      } else {
        // qpdf reads a widget's own /TU; the field's is read from the field object.
        EXPECT_EQ(qpdf_tooltip(path, field.id), field.tooltip);
      }
      const auto *page = row.find("pageposfrom1");
      EXPECT_EQ(page && page->is_number() ? static_cast<std::size_t>(page->number()) : 0u,
                widget.page ? *widget.page + 1 : std::size_t{0});
      const std::string state = text_at(*row.find("annotation"), "appearancestate");
      EXPECT_EQ(state, widget.state ? "/" + *widget.state : std::string());
      ++agreed;
    }
  }
  // Every row with a field type is one of ours; rows without one have no kind and are not listed.
  EXPECT_EQ(agreed, typed_rows);
  return agreed;
}

// The form reportlab makes (text with tooltip and maximum length, check box, a two-button radio
// group, combo and list box), written into dir.
fs::path reportlab_form(const folvex_testing::TempDir &dir) {
  const fs::path out = dir / "reportlab.pdf";
  // Debian's reportlab loads only in Debian's own interpreter; the first python3 on PATH may be
  // another one.
  const auto made =
      run_tool({"/usr/bin/python3",
                (fs::path(FOLVEX_FORMS_TEST_DIR) / "reportlab_form.py").string(), out.string()},
               true);
  EXPECT_EQ(made.exit_code, 0) << "python3-reportlab is needed (scripts/install-deps)";
  return out;
}

TEST(FormOracle, ReportlabFormAgreesWithQpdf) {
  ASSERT_TRUE(require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const fs::path form = reportlab_form(dir);
  // Five fields and six widgets: the radio group has two.
  EXPECT_EQ(check_against_qpdf(form), 6u);

  const auto bytes = folvex_testing::read_file(form);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(doc);
  const auto listed = folvex_forms::fields_with_adopted(*doc);
  using folvex_forms::FieldKind;
  using folvex_forms_tests::field_named;
  const auto *name = field_named(listed, "name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->kind, FieldKind::Text);
  EXPECT_EQ(name->max_len, 12u);
  EXPECT_EQ(name->tooltip, "Your name");
  const auto *colour = field_named(listed, "colour");
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->kind, FieldKind::Radio);
  ASSERT_EQ(colour->widgets.size(), 2u);
  EXPECT_EQ(colour->widgets[0].on_state, "red");
  EXPECT_EQ(colour->widgets[1].on_state, "blue");
  EXPECT_EQ(colour->state_for("blue"), "blue");
  const auto *agree = field_named(listed, "agree");
  ASSERT_TRUE(agree);
  EXPECT_EQ(agree->kind, FieldKind::CheckBox);
  EXPECT_EQ(agree->widgets[0].on_state, "Yes");
  const auto *size = field_named(listed, "size");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->kind, FieldKind::Combo);
  EXPECT_EQ(size->options.size(), 3u);
  const auto *fruit = field_named(listed, "fruit");
  ASSERT_TRUE(fruit);
  EXPECT_EQ(fruit->kind, FieldKind::List);
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(fruit->options, (Options{{"apple", "Apple"}, {"pear", "Pear"}}));
}

TEST(FormOracle, PdftkFilledFormAgreesWithQpdf) {
  ASSERT_TRUE(require_tool("qpdf"));
  ASSERT_TRUE(require_tool("pdftk"));
  folvex_testing::TempDir dir;
  const fs::path form = reportlab_form(dir);
  folvex_testing::write_file(dir / "values.xfdf", R"(<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve"><fields>
<field name="name"><value>Zoë Filled</value></field>
<field name="agree"><value>Off</value></field>
<field name="colour"><value>blue</value></field>
<field name="size"><value>L</value></field>
</fields></xfdf>
)");
  const fs::path filled = dir / "filled.pdf";
  const auto run = run_tool({"pdftk", form.string(), "fill_form", (dir / "values.xfdf").string(),
                             "output", filled.string()},
                            true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(check_against_qpdf(filled), 6u);

  const auto bytes = folvex_testing::read_file(filled);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(doc);
  const auto listed = folvex_forms::fields_with_adopted(*doc);
  using folvex_forms_tests::field_named;
  using Names = std::vector<std::string>;
  ASSERT_TRUE(field_named(listed, "name"));
  EXPECT_EQ(field_named(listed, "name")->values, Names{"Zo\xc3\xab Filled"});
  EXPECT_EQ(field_named(listed, "agree")->values, Names{});
  EXPECT_EQ(field_named(listed, "colour")->values, Names{"blue"});
  EXPECT_EQ(field_named(listed, "size")->values, Names{"L"});
}

TEST(FormOracle, SignedCorpusFilesAgreeWithQpdf) {
  ASSERT_TRUE(require_tool("qpdf"));
  const fs::path dir = folvex_testing::corpus_dir() / "qpdf";
  EXPECT_EQ(check_against_qpdf(dir / "digitally-signed.pdf"), 1u);
  EXPECT_EQ(check_against_qpdf(dir / "minimal-signed-restricted.pdf"), 1u);
  // Its one widget has /T but no /FT: qpdf lists it with no field type, and it has no kind.
  EXPECT_EQ(check_against_qpdf(dir / "minimal-signed-restrictions-removed.pdf"), 0u);
}

} // namespace oracle_tests
