// The print document: a copy of the document whose new page tree holds one page per sheet side;
// each placement draws the source page's form under the placement's matrix and clip, the form's
// page space turned into display space by the inverse of the page's view matrix.
#include "folvex/print/impose.h"

#include <cmath>
#include <map>
#include <string>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/model/pages.h"
#include "page_form.h"

namespace folvex_print {
namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_model::pages::Matrix;

constexpr double min_determinant = 1e-12;  // a flatter view matrix has no usable inverse

// Inverts x' = a·x + c·y + e, y' = b·x + d·y + f. A quarter turn {0, -1, 1, 0, 0, 612} has
// determinant 1 and gives {0, 1, -1, 0, 612, 0}. A flat or non-finite matrix yields a
// default-constructed Matrix instead of a division by almost zero.
Matrix inverse(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::abs(det) < min_determinant) return {};
  return {m.d / det,
          -m.b / det,
          -m.c / det,
          m.a / det,
          (m.c * m.f - m.d * m.e) / det,
          (m.b * m.e - m.a * m.f) / det};
}

std::string six(double a, double b, double c, double d, double e, double f) {
  return fmt::format("{} {} {} {} {} {}", n(a), n(b), n(c), n(d), n(e), n(f));
}

// Writes the drawing operators of one sheet side. `inverses` is indexed by source page, not by
// placement, so it must cover every page the layout can name.
std::string sheet_content(const Sheet& sheet, const std::vector<Matrix>& inverses) {
  std::string out;
  for (std::size_t i = 0; i < sheet.placements.size(); ++i) {
    const Placement& p = sheet.placements[i];
    const auto& m = p.matrix;
    const Matrix& v = inverses[p.page];
    // The order matters: the clip is given in display space, so it comes after the placement
    // matrix and before the view inverse. The q and Q around each placement keep its matrices and
    // clip from reaching the next one. The number in the form's name is the placement's position
    // on this sheet, which impose() uses for the resource key too.
    out += fmt::format("q {} cm {} {} {} {} re W n {} cm /QvPrA{} Do Q\n",
                       six(m[0], m[1], m[2], m[3], m[4], m[5]), n(p.clip[0]), n(p.clip[1]),
                       n(p.clip[2] - p.clip[0]), n(p.clip[3] - p.clip[1]),
                       six(v.a, v.b, v.c, v.d, v.e, v.f), i);
  }
  if (!sheet.borders.empty() || !sheet.lines.empty()) {
    // Borders and cut marks come after the pages, so they are painted over them, in black and half
    // a point wide. They are outside the placements' q/Q pairs and therefore in sheet coordinates.
    out += "q 0 G 0.5 w\n";
    for (const Box& b : sheet.borders)
      out += fmt::format("{} {} {} {} re S\n", n(b[0]), n(b[1]), n(b[2] - b[0]), n(b[3] - b[1]));
    // The same Box type holds two end points here, so nothing is subtracted as it is for the
    // rectangles above.
    for (const Box& l : sheet.lines)
      out += fmt::format("{} {} m {} {} l S\n", n(l[0]), n(l[1]), n(l[2]), n(l[3]));
    out += "Q\n";
  }
  return out;
}

ObjRef add_flate(folvex_cos::document::Document& doc, Dict dict, const std::string& text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return doc.add(Object(folvex_cos::object::Stream::flate(std::move(dict), {data, text.size()})));
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PrintError> impose(
    const folvex_cos::document::Document& document, const Settings& settings) {
  const auto pages = folvex_model::pages::pages(document);
  std::vector<std::pair<double, double>> sizes;
  std::vector<Matrix> inverses;
  sizes.reserve(pages.size());
  inverses.reserve(pages.size());
  for (const auto& page : pages) {
    sizes.push_back(page.display_size(document));
    inverses.push_back(inverse(page.view_matrix(document)));
  }
  // The layout runs before the clone, so refused settings cost no copy of the document.
  auto sheets = layout(sizes, settings);
  if (!sheets) return std::unexpected(sheets.error());

  folvex_cos::document::Document doc = document.clone();
  // The empty object reserves a number for the page tree, since each page names it as Parent
  // before the list of kids is complete. The real node replaces it after the loop.
  const ObjRef tree = doc.add(Object());
  // One form per source page, shared by all sheets: a poster page spread over nine tiles is
  // converted once and drawn nine times.
  std::map<std::uint64_t, ObjRef> forms;
  Array kids;
  for (const Sheet& sheet : *sheets) {
    Dict xobjects;
    for (std::size_t i = 0; i < sheet.placements.size(); ++i) {
      const std::uint64_t page = sheet.placements[i].page;
      auto found = forms.find(page);
      if (found == forms.end())
        found = forms.emplace(page, detail::add_page_form(doc, pages[page], settings.content)).first;
      xobjects.set(fmt::format("QvPrA{}", i), Object(found->second));
    }
    const ObjRef contents = add_flate(doc, {}, sheet_content(sheet, inverses));
    Dict resources;
    resources.set("XObject", Object(std::move(xobjects)));
    Dict page;
    page.set("Type", Object::name("Page"));
    page.set("Parent", Object(tree));
    page.set("MediaBox", Object(Array{Object(0.0), Object(0.0), Object(sheet.width),
                                      Object(sheet.height)}));
    page.set("Resources", Object(std::move(resources)));
    page.set("Contents", Object(contents));
    kids.push_back(Object(doc.add(Object(std::move(page)))));
  }
  Dict node;
  node.set("Type", Object::name("Pages"));
  // Count is read before the next statement moves `kids` away.
  node.set("Count", Object(static_cast<std::int64_t>(kids.size())));
  node.set("Kids", Object(std::move(kids)));
  doc.set(tree.num, tree.gen, Object(std::move(node)));
  Dict catalog;
  catalog.set("Type", Object::name("Catalog"));
  catalog.set("Pages", Object(tree));
  // The new catalog holds just the new page tree, so nothing else from the source's catalog is
  // reachable through Root.
  doc.trailer.set("Root", Object(doc.add(Object(std::move(catalog)))));
  doc.trailer.remove("Info");
  if (doc.trailer.contains("Encrypt")) doc.remove_encryption();
  auto written = folvex_cos::writer::write_full(doc, folvex_cos::writer::WriteOptions{});
  if (!written) return std::unexpected(PrintError::pdf(written.error()));
  return std::move(*written);
}

}  // namespace folvex_print
