// The catalog's changes: what signing and long-term-validation tools add to it (a security
// store, extensions declared, a raised /Version, permissions), a form changed, named appearances
// of comments, and everything else, which changes the document's structure.
#include <charconv>

#include "changes_equal.h"
#include "changes_internal.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf::changes_detail {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// major and minor of "1.7" or "2.0"; none for anything else.
std::optional<std::pair<int, int>> version_of(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size())
    return std::nullopt;
  int major = 0, minor = 0;
  const auto a = std::from_chars(text.data(), text.data() + dot, major);
  const auto b = std::from_chars(text.data() + dot + 1, text.data() + text.size(), minor);
  if (a.ptr != text.data() + dot || b.ptr != text.data() + text.size() || a.ec != std::errc() ||
      b.ec != std::errc())
    return std::nullopt;
  return std::pair{major, minor};
}

// Whether the extensions dictionary, changed in the catalog itself, only grew: declaring more
// extensions is what signing and long-term-validation tools do; taking any back changes the
// document. None when it did not change.
std::optional<bool> extensions_grew(const Document &current, const Document &signed_doc,
                                    const Dict &now, const Dict &old) {
  if (changes_equal::same_entry(current, signed_doc, now, old, "Extensions"))
    return std::nullopt;
  const Object *before = old.get("Extensions");
  const Object *after = now.get("Extensions");
  if (!before)
    return true;
  if (!after)
    return false;
  return only_grew(current, signed_doc, *signed_doc.resolve(*before), *current.resolve(*after), 0);
}

// Whether /Version was added or raised (what long-term and newer signing tools declare along
// with their extensions); false when it was lowered, removed or is no version name. None when
// it did not change.
std::optional<bool> version_raised(const Document &current, const Document &signed_doc,
                                   const Dict &now, const Dict &old) {
  if (changes_equal::same_entry(current, signed_doc, now, old, "Version"))
    return std::nullopt;
  const auto name = now.name("Version");
  const auto raised = name ? version_of(*name) : std::nullopt;
  if (!raised)
    return false;
  const auto before_name = old.name("Version");
  const auto before = before_name ? version_of(*before_name) : std::nullopt;
  if (before)
    return *raised > *before;
  // Added: at least the version the signed file's header states.
  const auto header = version_of(signed_doc.version);
  return !header || *raised >= *header;
}

// Whether the name dictionary changed only by a new or grown tree of named appearances (the
// icons of comments); false for any other change. None when it did not change.
std::optional<bool> names_only_appearances(const Document &current, const Document &signed_doc,
                                           const Dict &now, const Dict &old) {
  if (changes_equal::same_entry(current, signed_doc, now, old, "Names"))
    return std::nullopt;
  const Object *after = now.get("Names");
  if (!after)
    return false;
  const auto now_names = current.resolve(*after);
  const Object *before = old.get("Names");
  const auto old_names = before ? signed_doc.resolve(*before) : nullptr;
  if (!now_names->as_dict() || (old_names && !old_names->as_dict()))
    return false;
  return names_grew_appearances(current, signed_doc, *now_names->as_dict(),
                                old_names ? *old_names->as_dict() : Dict{});
}

// The catalog's /DSS entry gained or changed: a store of the shape long-term validation writes
// (its own objects are judged as objects); taken away or of another shape, a change of the
// document's data like its metadata.
std::string dss_entry_kind(const Document &current, const Dict &now) {
  const Object *entry = now.get("DSS");
  const auto store = entry ? current.resolve(*entry) : nullptr;
  return store && dss_shape_fits(current, *store, DssRole::Dss) ? "document security store"
                                                                : "metadata";
}

} // namespace

bool names_grew_appearances(const Document &current, const Document &signed_doc, const Dict &now,
                            const Dict &old) {
  if (!changes_equal::same_without(current, signed_doc, now, old, {"AP"}))
    return false;
  const Object *after = now.get("AP");
  const Object *before = old.get("AP");
  if (!after)
    return !before;
  if (!before)
    return true;
  return only_grew(current, signed_doc, *signed_doc.resolve(*before), *current.resolve(*after), 0);
}

std::vector<std::string> catalog_changes(const Document &current, const Document &signed_doc,
                                         const Dict &now, const Dict *old, bool certified,
                                         std::set<std::uint32_t> *moved) {
  if (!old)
    return {"form fill"};
  if (!changes_equal::same_without(current, signed_doc, now, *old,
                                   {"AcroForm", "DSS", "Perms", "Metadata", "NeedsRendering",
                                    "Extensions", "Version", "Names"},
                                   moved))
    return {"document structure"};
  const auto grew = extensions_grew(current, signed_doc, now, *old);
  const auto version = version_raised(current, signed_doc, now, *old);
  const auto names = names_only_appearances(current, signed_doc, now, *old);
  if (grew == false || version == false || names == false)
    return {"document structure"};
  std::vector<std::string> out;
  const auto same = [&](std::string_view key) {
    return changes_equal::same_entry(current, signed_doc, now, *old, key);
  };
  const bool signing = !same("Perms") || grew || version;
  if (!same("AcroForm")) {
    const Object *form = now.get("AcroForm");
    const auto resolved = form ? current.resolve(*form) : nullptr;
    const Dict form_now = resolved && resolved->as_dict() ? *resolved->as_dict() : Dict{};
    out.push_back(acroform_kind(current, signed_doc, form_now, std::nullopt, certified));
  } else if (signing) {
    out.emplace_back("signature");
  }
  // The security store and the metadata are judged apart whatever else changed: a certification
  // that allows no changes admits the one and refuses the other.
  if (!same("DSS"))
    out.push_back(dss_entry_kind(current, now));
  if (!same("Metadata") || !same("NeedsRendering") || (out.empty() && !names))
    out.emplace_back("metadata");
  if (names)
    out.emplace_back("comments");
  return out;
}

} // namespace folvex_sign::pdf::changes_detail
