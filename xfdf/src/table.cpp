// XML field data and comma- or tab-separated text: one line of names and one of values; and the
// merge of many filled forms into one comma-separated table.
#include <unordered_map>
#include <unordered_set>

#include "folvex/cos/utf8.h"
#include "folvex/forms/read.h"
#include "folvex/platform/icu_chars.h"
#include "internal.h"

namespace folvex_xfdf {

namespace {

// Moves field values between documents and tables of text, using lists of name and values pairs as
// the common form. exported_pairs takes the pairs out of a document, and export_data writes them
// as XML or as one line of names above one line of values. In the other direction import_table has
// table_pairs read such text and applies the result to a document. data_values reads FDF, PDF or
// XFDF bytes into pairs without a receiving document, and merge_csv lays many such lists out as
// one table.
constexpr std::string_view transition_namespace = "http://ns.adobe.com/xfdf-transition/";

// Fields for which exported_values gives nothing are left out. The order of the fields is kept,
// and it becomes the order of the columns or elements in the export.
FieldData exported_pairs(const folvex_cos::document::Document &doc) {
  FieldData out;
  for (const auto &field : folvex_forms::fields_with_adopted(doc).fields)
    if (auto values = detail::exported_values(field))
      out.emplace_back(field.name, std::move(*values));
  return out;
}

// Two values "a" and "b" become the single cell "a, b"; no values give an empty cell.
std::string joined_values(const std::vector<std::string> &values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i)
    out += (i ? ", " : "") + values[i];
  return out;
}

bool is_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && folvex_platform::icu::is_alphabetic(c));
}

// An element name made of the full name: characters a name cannot hold become "_".
std::string tag_of(std::string_view name) {
  // A character that is not kept gives one "_" however many bytes it takes, so "1st name" first
  // becomes "1st_name" and then, at the end, "_1st_name".
  std::string out;
  folvex_cos::utf8::for_each(name, [&](char32_t c, std::size_t start, std::size_t length) {
    const bool ascii_kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                            (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_';
    const bool unicode_kept =
        c >= 0x80 && c != 0xFFFD && folvex_platform::icu::is_alphanumeric(c);
    if (ascii_kept || unicode_kept)
      out.append(name.substr(start, length));
    else
      out += '_';
  });
  char32_t first = 0;
  std::size_t at = 0;
  // An XML name may not begin with a digit, "-" or "." and may not be empty, so such a result gets
  // a leading "_".
  if (out.empty() || !folvex_cos::utf8::next(out, at, first) || !(is_letter(first) || first == '_'))
    out.insert(0, "_");
  return out;
}

// Cells holding a separator, a quote or a line feed go between quotes; the merge quotes
// carriage returns too.
std::string quoted_cell(std::string_view cell, bool quote_cr) {
  const bool quote = cell.find_first_of(quote_cr ? "\n\r\",": "\n\",") != std::string_view::npos;
  if (!quote)
    return std::string(cell);
  std::string out = "\"";
  // A quote inside a quoted cell is written twice, which read_csv undoes: a"b becomes "a""b".
  for (const char c : cell)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A tab-separated cell: tabs become blanks; so do a name's line breaks, while each line break of
// a value (CR LF, LF or CR) becomes one CR, which keeps the file at two lines and which the
// reader keeps in the cell, so that a multi-line value comes back with its lines.
std::string tab_cell(std::string_view cell, bool value) {
  std::string out;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (c == '\t')
      out.push_back(' ');
    else if (c == '\n' || c == '\r') {
      out.push_back(value ? '\r' : ' ');
      // Skipping the line feed makes CR LF count as one line break in a value. In a name both
      // characters become blanks, so the name gets two.
      if (value && c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n')
        ++i;
    } else
      out.push_back(c);
  }
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

// Reads the text in one pass, with quoted telling whether separators and line breaks belong to the
// cell. Rows may differ in length; the caller has to deal with that.
Rows read_csv(std::string_view text) {
  Rows rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes in a row inside a quoted part stand for one quote character, while a single
        // one ends the quoted part.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
      continue;
    }
    // A quote opens a quoted part anywhere in a cell, not only at its start: a"b,c"d is read as
    // the one cell ab,cd.
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      // A carriage return ends a row only together with a line feed; one standing alone stays in
      // the cell.
      if (c == '\r')
        ++i;
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      cell += c;
    }
  }
  // The last row has no line feed to close it, so it is added here. Text that ends in a line feed
  // therefore gives one more row with a single empty cell, and so does empty text.
  row.push_back(std::move(cell));
  rows.push_back(std::move(row));
  return rows;
}

// Tells three layouts apart: markup when the first visible character is "<", tab-separated when
// the first line holds a tab, and comma-separated otherwise. Every pair it returns has exactly one
// value.
std::expected<FieldData, DataError> table_pairs(std::string_view text) {
  const std::string_view rest = detail::skip_bom(text);
  if (detail::skip_space(rest).starts_with('<')) {
    auto parsed = folvex_platform::xml::parse(rest);
    if (!parsed)
      return std::unexpected(DataError::unreadable(parsed.error()));
    FieldData pairs;
    if (const auto *root = parsed->root())
      for (const auto &child : root->children) {
        if (!child.is_element())
          continue;
        std::optional<std::string> name;
        // The full field name stands in the "original" attribute when the element name could not
        // hold it, as export_data writes it. The attribute is known by the part after the colon,
        // so the prefix does not matter; without it the element name serves.
        for (const auto &[key, value] : child.attributes) {
          const auto colon = key.find(':');
          if ((colon == std::string::npos ? std::string_view(key)
                                          : std::string_view(key).substr(colon + 1)) ==
              "original") {
            name = value;
            break;
          }
        }
        pairs.push_back({name.value_or(std::string(child.local_name())),
                         {std::string(child.first_text())}});
      }
    return pairs;
  }
  const auto first_feed = rest.find('\n');
  std::string_view first_line = rest.substr(0, first_feed);
  if (first_feed != std::string_view::npos && first_line.ends_with('\r'))
    first_line.remove_suffix(1);
  FieldData pairs;
  if (first_line.find('\t') != std::string_view::npos) {
    // A line of names with nothing after it has no values to give, so it is not form data.
    if (first_feed == std::string_view::npos || first_feed + 1 == rest.size())
      return std::unexpected(DataError::not_form_data());
    std::string_view second = rest.substr(first_feed + 1);
    second = second.substr(0, second.find('\n'));
    if (second.ends_with('\r'))
      second.remove_suffix(1);
    const auto names = detail::split_at(first_line, "\t");
    const auto values = detail::split_at(second, "\t");
    // Pairing stops at the shorter line: three names and two values give two pairs. Lines after
    // the second are not read.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
      pairs.push_back({std::string(names[i]), {std::string(values[i])}});
    return pairs;
  }
  const Rows rows = read_csv(rest);
  // Both pointers lead into rows, which must stay unchanged while they are in use.
  const std::vector<std::string> *header = nullptr;
  const std::vector<std::string> *values = nullptr;
  for (const auto &row : rows) {
    // An empty line is read as a row with one empty cell. Skipping such rows lets blank lines
    // stand before, between or after the names and values.
    if (row.size() == 1 && row.front().empty())
      continue;
    if (!header) {
      header = &row;
    } else {
      values = &row;
      break;
    }
  }
  if (!header || !values)
    return std::unexpected(DataError::not_form_data());
  for (std::size_t i = 0; i < header->size() && i < values->size(); ++i)
    pairs.push_back({(*header)[i], {(*values)[i]}});
  return pairs;
}

bool has_pdf_header(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  if (text.starts_with("%PDF"))
    return true;
  // The header may start at byte 1023 at the latest, and its five characters then end at 1028,
  // which is why that many bytes are searched.
  const auto at = text.substr(0, std::min<std::size_t>(text.size(), 1028)).find("%PDF-");
  return at != std::string_view::npos && at <= 1023;
}

} // namespace

std::string export_data(const folvex_cos::document::Document &doc, Format format) {
  const FieldData pairs = exported_pairs(doc);
  std::string out;
  if (format.kind == Format::Kind::Xml) {
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fields xmlns:xfdf=\"";
    out += transition_namespace;
    out += "\">\n";
    for (const auto &[name, values] : pairs) {
      const std::string tag = tag_of(name);
      // The attribute is written only when the name had to be changed: "Name" stands as it is,
      // while "First name" becomes First_name with the full name beside it.
      const std::string original =
          tag == name ? std::string() : " xfdf:original=\"" + esc(name, true) + "\"";
      out += "<" + tag + original + ">" + esc(joined_values(values)) + "</" + tag + ">\n";
    }
    out += "</fields>\n";
    return out;
  }
  const bool comma = format.kind == Format::Kind::Csv;
  // Two runs over the same pairs, first for the names and then for the values, keep each value in
  // the column of its name.
  for (const bool names : {true, false}) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const std::string cell = names ? pairs[i].first : joined_values(pairs[i].second);
      if (i > 0)
        out += comma ? "," : "\t";
      out += comma ? quoted_cell(cell, false) : tab_cell(cell, !names);
    }
    out += "\n";
  }
  return out;
}

// The text is read completely before the document is touched, so text that cannot be read changes
// nothing.
std::expected<Report, DataError> import_table(folvex_cos::document::Document &doc,
                                              std::string_view text) {
  auto pairs = table_pairs(text);
  if (!pairs)
    return std::unexpected(pairs.error());
  Report report;
  apply_values(doc, *pairs, report);
  return report;
}

// Tries FDF, then PDF, then XFDF. For a PDF the values come from its own form fields. XML with
// another root and separated text are refused here, although import_table would read them.
std::expected<FieldData, DataError> data_values(std::span<const std::uint8_t> bytes) {
  const std::string_view raw(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  if (raw.starts_with("%FDF")) {
    auto fdf = detail::open_data_file(bytes);
    if (!fdf)
      return std::unexpected(fdf.error());
    auto body = fdf_body(*fdf);
    if (!body)
      return std::unexpected(body.error());
    FieldData out;
    if (const auto *fields = body->get("Fields")) {
      const auto resolved = fdf->resolve(*fields);
      if (const auto *array = resolved->as_array())
        walk_fdf(*fdf, *array, "", out, 0);
    }
    return out;
  }
  if (has_pdf_header(bytes)) {
    auto pdf = detail::open_data_file(bytes);
    if (!pdf)
      return std::unexpected(pdf.error());
    return exported_pairs(*pdf);
  }
  const std::string text = detail::lossy_text(bytes);
  auto parsed = folvex_platform::xml::parse(detail::skip_space(detail::skip_bom(text)));
  if (!parsed)
    return std::unexpected(DataError::not_form_data());
  const auto *root = parsed->root();
  if (!root || root->local_name() != "xfdf")
    return std::unexpected(DataError::not_form_data());
  FieldData out;
  if (const auto *fields = root->first_child("fields"))
    walk_xfdf(*fields, "", out);
  return out;
}

// Writes a line of names and then one line per file. A file with A=1 and B=2 and one with B=3 and
// C=4 give "A,B,C", "1,2," and ",3,4". Without files the result is a single line feed.
std::string merge_csv(std::span<const FieldData> files) {
  std::vector<std::string> columns;
  std::unordered_set<std::string> seen;
  for (const auto &file : files)
    for (const auto &[name, values] : file)
      if (seen.insert(name).second)
        columns.push_back(name);
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i)
    out += (i ? "," : "") + quoted_cell(columns[i], true);
  out += "\n";
  for (const auto &file : files) {
    // The keys and pointers refer to the data in files, so nothing is copied. When a file has the
    // same name twice, emplace keeps the first entry and the later one does not show in the table.
    std::unordered_map<std::string_view, const std::vector<std::string> *> first;
    for (const auto &[name, values] : file)
      first.emplace(name, &values);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto found = first.find(columns[i]);
      const std::string cell = found == first.end() ? std::string() : joined_values(*found->second);
      out += (i ? "," : "") + quoted_cell(cell, true);
    }
    out += "\n";
  }
  return out;
}

} // namespace folvex_xfdf
