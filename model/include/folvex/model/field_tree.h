#pragma once
// The form's field tree as every reader of fields walks it: the terminal fields reached from
// /Fields (from the top-most field above an entry by /Parent), depth first with their full names
// and inherited types, and the fields whose widgets sit on pages that /Fields misses. The form
// reader and the signature reader both list fields through this walk, so that they never
// disagree on which fields a document has, and the document summary lists its fields through it
// too. Reads the document and never changes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_model::field_tree {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::size_t max_depth = 64;           // field nodes deeper below a root are hostile
constexpr std::size_t max_parent_chain = 64;    // longer /Parent chains are loops or hostile
constexpr std::size_t max_page_nodes = 1000000; // page-tree nodes visited; hostile beyond
constexpr std::uint64_t max_entries = 16777216; // /Kids and /Annots entries examined per walk:
                                                // nodes sharing one huge /Kids array would
                                                // otherwise cost nodes × entries

// How many /Kids and /Annots entries a walk may still examine.
struct Budget {
  std::uint64_t left = max_entries;
  // Takes one entry; false once none is left, and from then on.
  bool take() {
    if (left == 0)
      return false;
    --left;
    return true;
  }
  // Takes n entries at once; when fewer are left, takes them all and answers false.
  bool take(std::uint64_t n) {
    if (left < n) {
      left = 0;
      return false;
    }
    left -= n;
    return true;
  }
  bool spent() const { return left == 0; }
};

// The text form of PDF name bytes: valid UTF-8 as it is with "#" written "#23", other bytes
// outside 33..126 (and "#") as "#" and two upper-case hexadecimal digits.
std::string name_text(std::string_view bytes);
// A node's partial name: /T as a string's PDF text or a name's text, resolved first.
std::optional<std::string> partial_name(const Document &doc, const Dict &node);

// The page objects in page order, each kid examined taken from the budget.
std::vector<ObjRef> page_refs(const Document &doc, Budget &budget);
// A page's /Annots resolved, null when it holds no array.
SharedObject annots_of(const Document &doc, ObjRef page);

// Each reference in each page's /Annots, in page order, one entry of the budget per element:
// visit(page index, position in that /Annots, reference).
template <typename Visit>
void each_annot(const Document &doc, std::span<const ObjRef> pages, Budget &budget, Visit &&visit) {
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const SharedObject annots = annots_of(doc, pages[p]);
    if (!annots)
      continue;
    const auto *items = annots->as_array();
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (!budget.take())
        return;
      if (const auto r = (*items)[i].as_ref())
        visit(p, i, *r);
    }
  }
}

// What a walk met so far, kept so that a listing may resume it on the same document.
struct Walked {
  Budget budget;
  std::unordered_set<ObjRef> seen;    // every field node entered: the cut of cycles
  std::unordered_set<ObjRef> widgets; // every widget of a field listed, also one without /Parent
  // Which entries of an indirect /Kids array are field nodes, by the array's object number:
  // nodes that share one array look its entries up once.
  std::unordered_map<std::uint32_t, std::shared_ptr<const std::vector<bool>>> field_kids;
  // Numbers of /Kids entries (and, as a reader adds them, widgets) looked up that held no
  // dictionary: should a change put one there, a fresh walk reads a field where this one read
  // none.
  std::unordered_set<std::uint32_t> missing;
  // What the pages added to the fields /Fields reaches: fields adopted from page widgets, and
  // widgets offered to a listed field node that their /Parent names but whose /Kids lacks them.
  std::size_t adopted = 0;
  std::size_t attached = 0;
};

// A field node as the walk enters it.
struct Node {
  ObjRef ref;
  const Dict &dict;
  const std::string &name;                // the full name: partial names joined with "."
  const std::optional<std::string> &type; // /FT, stored directly in the node or an ancestor
};

// What a walk tells its reader, depth first.
class Reader {
public:
  virtual ~Reader() = default;
  // Every field node, terminal or not, before its kids; `leave` follows once they are done.
  virtual void enter(const Node &node) { (void)node; }
  virtual void leave() {}
  // A terminal field, with its widget references in order; the reader decides whether its type
  // gives it a kind.
  virtual void field(const Node &node, std::span<const ObjRef> widgets) = 0;
  // A widget on a page that names `field`, a field node entered before, as its /Parent while that
  // node's /Kids lacks it: one more widget of that field, after those it was listed with, when
  // the reader listed a terminal field for the node (and nothing otherwise).
  virtual void attach(ObjRef field, ObjRef widget) = 0;
};

// Walks one /Fields entry: from the top-most field above it by /Parent (a /Parent cycle cut
// where it closes), so that a widget or a kid that /Fields lists belongs to its tree.
void walk_listed(const Document &doc, Walked &walked, Reader &reader, ObjRef entry);
// Walks every reference of the form dictionary's /Fields, in order.
void walk_form(const Document &doc, const Dict *form, Walked &walked, Reader &reader);
// Walks the top-most field above each widget on the pages that no field walked so far holds, and
// attaches a widget to the terminal field its /Parent names when that field's /Kids lacks it.
void adopt(const Document &doc, std::span<const ObjRef> pages, Walked &walked, Reader &reader);
// Whether a listing that walked /Fields and then adopted from the pages got nothing from the
// pages and was never cut short: a walk of /Fields alone over the same document lists the same.
bool pages_added_nothing(const Walked &walked);

} // namespace folvex_model::field_tree
