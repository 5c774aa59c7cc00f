// The calculation order: /CO first, then every other calculated field, each computed once per run
// from the values written so far.
#include <algorithm>
#include <map>

#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "recalculate.h"

namespace folvex_forms {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

bool has_calculation(const Field &f) {
  return !f.actions.calculate.is_none() || f.actions.calculate_script.has_value();
}

// One listing of the fields with their positions by name, kept while only values change: a
// calculation writes just the /V it computed, which is carried into the listing, so the fields
// need to be read again only after a script's changes.
struct CalcListing {
  Fields all;
  std::multimap<std::string, std::size_t, std::less<>> by_name;

  explicit CalcListing(const Document &doc) : CalcListing(fields_with_adopted(doc)) {}
  explicit CalcListing(Fields listed) : all(std::move(listed)) {
    for (std::size_t i = 0; i < all.fields.size(); ++i)
      by_name.emplace(all.fields[i].name, i);
  }
  Field *first(std::string_view name) {
    const auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : &all.fields[it->second];
  }
  // The first value of every field named so or below the name, in listing order.
  std::vector<std::string> values(std::string_view name) const {
    std::vector<std::size_t> hits;
    const auto [lo, hi] = by_name.equal_range(name);
    for (auto it = lo; it != hi; ++it)
      hits.push_back(it->second);
    const std::string prefix = std::string(name) + ".";
    for (auto it = by_name.lower_bound(prefix);
         it != by_name.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
      hits.push_back(it->second);
    std::sort(hits.begin(), hits.end());
    std::vector<std::string> out;
    for (std::size_t i : hits)
      if (!all.fields[i].values.empty())
        out.push_back(all.fields[i].values.front());
    return out;
  }
};

} // namespace

std::expected<std::size_t, FormError> recalculate_with(Document &doc, scripting::Scripts &scripts) {
  Fields listed = fields_with_adopted(doc);
  return detail::recalculate_listed(doc, scripts, listed);
}

std::expected<std::size_t, FormError>
detail::recalculate_listed(Document &doc, scripting::Scripts &scripts, Fields &listed) {
  if (std::none_of(listed.fields.begin(), listed.fields.end(), has_calculation))
    return 0;
  std::optional<CalcListing> listing(std::in_place, std::move(listed));
  // The caller's listing gets the run's values back on every way out, errors included.
  struct GiveBack {
    std::optional<CalcListing> &from;
    Fields &to;
    ~GiveBack() { to = std::move(from->all); }
  } give_back{listing, listed};
  const auto &fields = listing->all.fields;

  std::vector<std::string> order;
  if (const auto form = acroform(doc); form && form->get("CO")) {
    const auto co = doc.resolve(*form->get("CO"));
    if (const auto *items = co->as_array())
      for (const Object &item : *items)
        if (const auto ref = item.as_ref()) {
          const auto match = std::find_if(fields.begin(), fields.end(), [&](const Field &f) {
            return f.id == *ref || std::find(f.peers.begin(), f.peers.end(), *ref) != f.peers.end();
          });
          if (match != fields.end())
            order.push_back(match->name);
        }
  }
  for (const Field &f : fields)
    if (has_calculation(f) && std::find(order.begin(), order.end(), f.name) == order.end())
      order.push_back(f.name);

  std::size_t changed = 0;
  for (const std::string &name : order) {
    Field *field = listing->first(name);
    if (!field)
      continue;
    const std::string current = field->values.empty() ? std::string() : field->values.front();
    std::string result;
    if (field->actions.calculate_script) {
      auto ran = scripts.run(scripting::FieldEvent::Calculate, *field->actions.calculate_script,
                             *field, current, listing->all.fields);
      if (!ran.changes.empty()) {
        if (auto applied = scripting::apply_changes(doc, ran.changes, name); !applied)
          return std::unexpected(applied.error());
        listing.emplace(doc);
      }
      if (!ran.accepted)
        continue;
      result = std::move(ran.value);
    } else {
      const auto computed = af::calculate(
          field->actions.calculate, [&](std::string_view n) { return listing->values(n); });
      if (!computed)
        continue;
      result = *computed;
    }
    field = listing->first(name);
    if (!field || result == current ||
        (field->kind != FieldKind::Text && field->kind != FieldKind::Combo))
      continue;
    const auto object = doc.get(field->id.num);
    const Dict *d = object->dict_or_stream_dict();
    if (!d)
      return std::unexpected(FormError::from_cos(
          folvex_cos::CosError::not_dictionary(field->id.num, field->id.gen)));
    Object copy = *object;
    Dict *target = copy.as_dict_mut();
    if (!target)
      target = &copy.as_stream_mut()->dict;
    // An empty result empties the field, as an empty typed value does.
    if (result.empty())
      target->remove("V");
    else
      target->set("V", Object(PdfString::text(result)));
    doc.set(field->id.num, field->id.gen, std::move(copy));
    field->values = result.empty() ? std::vector<std::string>{} : std::vector<std::string>{result};
    if (auto drawn = redraw(doc, *field, {result}, scripts); !drawn)
      return std::unexpected(drawn.error());
    ++changed;
  }
  return changed;
}

} // namespace folvex_forms
