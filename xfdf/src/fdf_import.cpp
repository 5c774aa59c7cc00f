// Reading FDF files: the /FDF dictionary, its field tree, and its comments placed on the pages
// of the document with their replies linked.
#include <fmt/format.h>

#include <cmath>
#include <map>

#include "folvex/model/pages.h"
#include "internal.h"

namespace folvex_xfdf {

namespace {

// The page index an FDF comment names: a whole number below the page count.
std::optional<std::size_t> page_index(const Dict &dict, std::size_t pages) {
  // A comment without /Page gets no index, and import_fdf then leaves it out.
  const Object *page = dict.get("Page");
  if (!page)
    return std::nullopt;
  // Integers and reals go through one range test as a double. With three pages, 2 and 2.0 both
  // give index 2, while 2.5, 3 and -1 give none.
  double value = 0;
  if (page->kind() == Object::Kind::Integer)
    value = static_cast<double>(*page->as_int());
  else if (page->kind() == Object::Kind::Real && std::isfinite(*page->as_f64()) &&
           std::trunc(*page->as_f64()) == *page->as_f64())
    value = *page->as_f64();
  else
    return std::nullopt;
  // The test has to come before the cast, because turning a negative or too large double into an
  // unsigned integer is undefined.
  if (value < 0 || value >= static_cast<double>(pages))
    return std::nullopt;
  return static_cast<std::size_t>(value);
}

// A reply waiting for its link. target_in_file is a reference in the data file's numbering, while
// placed is the comment's reference in the receiving document; the two must not be mixed.
// target_name is the second way to find the target, by name.
struct Reply {
  std::optional<ObjRef> target_in_file;
  ObjRef placed;
  std::optional<std::string> target_name;
};

} // namespace

// Follows /Root and then /FDF, resolving references on the way, and hands back a copy of the
// dictionary that does not depend on the resolved objects. A trailer without a /Root reference
// counts as unreadable, a root without an /FDF dictionary as not being form data.
std::expected<Dict, DataError> fdf_body(const folvex_cos::document::Document &fdf) {
  const Object *root = fdf.trailer.get("Root");
  const auto ref = root ? root->as_ref() : std::nullopt;
  if (!ref)
    return std::unexpected(DataError::unreadable("no /Root"));
  const auto object = fdf.get(ref->num);
  if (const Dict *dict = detail::dict_of(*object))
    if (const Object *body = dict->get("FDF")) {
      const auto resolved = fdf.resolve(*body);
      if (const Dict *fdf_dict = detail::dict_of(*resolved))
        return *fdf_dict;
    }
  return std::unexpected(DataError::not_form_data());
}

// Adds a pair to out for each node with a /V and builds full names on the way down: a node "b"
// under "a" becomes "a.b". A node whose /T is missing or not a string is passed over along with
// its /Kids. The depth limit also ends the walk when /Kids lead back to an ancestor.
void walk_fdf(const folvex_cos::document::Document &fdf, const folvex_cos::object::Array &list,
              std::string_view parent, FieldData &out, std::size_t depth) {
  if (depth > max_fdf_depth || list.empty())
    return;
  for (const Object &element : list) {
    const auto node = fdf.resolve(element);
    const Dict *dict = detail::dict_of(*node);
    if (!dict)
      continue;
    const Object *t = dict->get("T");
    if (!t)
      continue;
    const auto title = fdf.resolve(*t);
    if (!title->as_string())
      continue;
    const std::string part = title->as_string()->to_text();
    const std::string name = parent.empty() ? part : std::string(parent) + "." + part;
    if (const Object *v = dict->get("V")) {
      const auto value = fdf.resolve(*v);
      // A string or a name gives one value, and an array gives its strings and drops its other
      // elements. Any other kind leaves the list empty, but the pair is still added.
      std::vector<std::string> values;
      if (const auto *s = value->as_string())
        values.push_back(s->to_text());
      else if (const auto n = value->as_name())
        values.push_back(folvex_forms::name_text(*n));
      else if (const auto *array = value->as_array())
        for (const Object &item : *array) {
          const auto resolved = fdf.resolve(item);
          if (const auto *s = resolved->as_string())
            values.push_back(s->to_text());
        }
      out.emplace_back(name, std::move(values));
    }
    if (const Object *kids = dict->get("Kids")) {
      const auto resolved = fdf.resolve(*kids);
      if (const auto *array = resolved->as_array())
        walk_fdf(fdf, *array, name, out, depth + 1);
    }
  }
}

namespace detail {

// Works in a fixed order: read the field pairs, place the comments, store the page lists, link the
// replies, and apply the field values last.
std::expected<Report, DataError> import_fdf(folvex_cos::document::Document &doc,
                                            std::span<const std::uint8_t> bytes) {
  auto opened = open_data_file(bytes);
  if (!opened)
    return std::unexpected(opened.error());
  const folvex_cos::document::Document &fdf = *opened;
  auto body = fdf_body(fdf);
  if (!body)
    return std::unexpected(body.error());
  FieldData pairs;
  if (const Object *fields = body->get("Fields")) {
    const auto resolved = fdf.resolve(*fields);
    if (const auto *array = resolved->as_array())
      walk_fdf(fdf, *array, "", pairs, 0);
  }
  Report report;
  const auto pages = folvex_model::pages::pages(doc);
  // Leads from a comment's reference in the data file to the one it got in the document, so that a
  // reply can be pointed at the placed copy.
  std::map<ObjRef, ObjRef> placed_for;
  std::vector<Reply> replies;
  // One budget serves all the comments together, so many small comments can use it up just as one
  // large comment can.
  std::size_t budget = max_copied_values;
  Placer placer(doc);
  if (const Object *annots = body->get("Annots")) {
    const auto resolved = fdf.resolve(*annots);
    if (const auto *array = resolved->as_array()) {
      for (const Object &element : *array) {
        const auto object = fdf.resolve(element);
        const Dict *found = dict_of(*object);
        if (!found)
          continue;
        Dict entries = *found;
        // IRT is taken out before the copy. Otherwise deep would follow it and put the whole
        // target comment inside the reply.
        std::optional<Object> irt = entries.remove("IRT");
        auto copied = deep(fdf, Object(std::move(entries)), 0, budget);
        if (!copied)
          return std::unexpected(DataError::unreadable(
              fmt::format("comments hold more than {} values", max_copied_values)));
        Dict *dict = copied->as_dict_mut();
        if (!dict)
          continue;
        // Page and Subtype are read from the copy, where deep has already put values in place of
        // references.
        const auto index = page_index(*dict, pages.size());
        if (!index)
          continue;
        const auto subtype = dict->name("Subtype");
        if (!subtype || !is_exchanged_subtype(*subtype))
          continue;
        // /Page is an index that belongs to the data file; in the document the comment names its
        // page by reference in /P.
        dict->remove("Page");
        dict->set("P", Object(pages[*index].id));
        auto placed = placer.place(pages[*index].id, std::move(*dict));
        if (!placed)
          return std::unexpected(DataError::of_cos(placed.error()));
        if (const auto ref = element.as_ref())
          placed_for[*ref] = *placed;
        if (irt) {
          Reply reply{irt->as_ref(), *placed, std::nullopt};
          const auto target = fdf.resolve(*irt);
          if (const Dict *target_dict = dict_of(*target))
            reply.target_name = text_of(fdf, *target_dict);
          replies.push_back(std::move(reply));
        }
        ++report.annotations;
      }
    }
  }
  // Replies may point at comments the document already had: the pages list them all first.
  if (auto stored = placer.flush(); !stored)
    return std::unexpected(DataError::of_cos(stored.error()));
  // Links are made in a second pass because a reply may stand before its target in the file. A
  // target placed by this import comes first, and the name is tried only when there is none.
  for (const Reply &reply : replies) {
    std::optional<ObjRef> target;
    if (reply.target_in_file)
      if (const auto found = placed_for.find(*reply.target_in_file); found != placed_for.end())
        target = found->second;
    if (!target && reply.target_name)
      target = find_by_name(doc, *reply.target_name);
    // A reply without a target, or whose target turns out to be itself, stays on its page as a
    // comment of its own.
    if (!target || *target == reply.placed)
      continue;
    if (auto linked = doc.update_dict(
            reply.placed, [&](Dict &d) { d.set("IRT", Object(*target)); });
        !linked)
      return std::unexpected(DataError::of_cos(linked.error()));
  }
  apply_values(doc, pairs, report);
  return report;
}

} // namespace detail
} // namespace folvex_xfdf
