// The pruning pass: scan every page's content (and the forms it draws) for the XObject names it
// invokes, then drop the other entries from the dictionaries whose every use was seen.
#include "folvex/organize/prune.h"

#include <algorithm>

#include "folvex/content/content_stream.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize::prune {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Whether a Type 3 font among the resources draws with the resources of whoever uses it.
bool borrows_resources(const Document &document, const Dict &resources) {
  const Object *fonts_entry = resources.get("Font");
  // Looking each step up with a null check means a missing or malformed Font entry simply counts
  // as no borrowing.
  const SharedObject fonts = fonts_entry ? document.resolve(*fonts_entry) : nullptr;
  const Dict *fonts_dict = fonts ? fonts->dict_or_stream_dict() : nullptr;
  if (!fonts_dict)
    return false;
  for (const auto &entry : fonts_dict->iter()) {
    const SharedObject font = document.resolve(entry.value);
    const Dict *font_dict = font ? font->dict_or_stream_dict() : nullptr;
    // Such a font's glyph procedures can draw XObjects under names that never appear in the page's
    // or form's own content, so content() cannot see every use.
    if (font_dict && font_dict->name("Subtype") == "Type3" && !font_dict->contains("Resources"))
      return true;
  }
  return false;
}

} // namespace

// Decodes under two limits at once, the one for a single stream and what remains of the whole
// pass. An empty result means the content went unseen, so the caller has to distrust the
// dictionaries it could have named.
std::optional<folvex_cos::bytes::Buffer> Pruner::decode(const folvex_cos::object::Stream &stream) {
  // The subtraction is unsigned, so decoded_ must not pass max_pass_bytes; asking for at most what
  // is left keeps it below.
  const std::uint64_t left = max_pass_bytes - decoded_;
  auto bytes = stream.decoded_within(std::min(max_stream_bytes, left));
  if (!bytes)
    return std::nullopt;
  decoded_ += bytes->size();
  return std::move(*bytes);
}

// Returns a copy of the XObject dictionary and a key saying where it is stored, so that users of
// one shared dictionary meet under one key.
std::optional<std::pair<Dict, XKey>> Pruner::xobjects(const Dict &resources, XKey owner) const {
  const Object *entry = resources.get("XObject");
  if (!entry)
    return std::nullopt;
  const auto reference = entry->as_ref();
  const SharedObject value = document_->resolve(*entry);
  const Dict *dict = value ? value->dict_or_stream_dict() : nullptr;
  if (!dict)
    return std::nullopt;
  // Level 0 means the numbered object is the dictionary itself; higher levels count the directly
  // written steps inside it. An XObject entry referring to object 20 gives {0, 20, 0}, one written
  // directly in resources object 12 gives {1, 12, 0}, and one in the direct resources of page 5
  // gives {2, 5, 0}.
  const XKey key = reference ? XKey{0, reference->num, reference->gen}
                             : XKey{owner.level + 1, owner.num, owner.gen};
  return std::pair{*dict, key};
}

// Marks the dictionary so that the final pass leaves it whole, whatever names were recorded for
// it. Resources without an XObject dictionary have nothing to mark.
void Pruner::distrust(const Dict &resources, XKey owner) {
  if (const auto found = xobjects(resources, owner))
    distrusted.insert(found->second);
}

// Records under the dictionary's key each name drawn with Do, then recurses into the forms among
// them. Without an XObject dictionary no name could resolve, so the content is not even parsed.
void Pruner::content(std::span<const std::uint8_t> bytes, const Dict &resources, XKey owner,
                     std::size_t depth) {
  const auto found = xobjects(resources, owner);
  if (!found)
    return;
  const auto &[dictionary, key] = *found;
  // In both cases some uses would stay unseen, and a name missing from the record would be dropped
  // although it is drawn.
  if (depth > max_form_depth || borrows_resources(*document_, resources)) {
    distrusted.insert(key);
    return;
  }
  const auto parsed = folvex_content::parse(bytes);
  for (const auto &op : parsed.ops) {
    if (op.operator_ != "Do" || op.operands.empty())
      continue;
    const auto name = op.operands.front().as_name();
    if (!name)
      continue;
    // Recorded before the entry is looked at, so images count as well as forms. The set is created
    // by the first name, so a dictionary from which nothing is seen drawn never enters used and
    // stays whole.
    used[key].insert(std::string(*name));
    const Object *value = dictionary.get(*name);
    const auto form_ref = value ? value->as_ref() : std::nullopt;
    const SharedObject form = form_ref ? document_->get(form_ref->num) : nullptr;
    const auto *stream = form ? form->as_stream() : nullptr;
    if (!stream || stream->dict.name("Subtype") != "Form")
      continue;
    Dict form_resources;
    XKey form_owner;
    if (const Object *own = stream->dict.get("Resources")) {
      // The owner names the object that holds the form's resources, so forms and pages sharing one
      // resources object add to the same record.
      if (const auto own_ref = own->as_ref()) {
        const SharedObject target = document_->get(own_ref->num);
        const Dict *target_dict = target ? target->dict_or_stream_dict() : nullptr;
        if (!target_dict)
          continue;
        form_resources = *target_dict;
        form_owner = XKey{0, own_ref->num, own_ref->gen};
      } else if (const Dict *direct = own->as_dict()) {
        form_resources = *direct;
        form_owner = XKey{0, form_ref->num, form_ref->gen};
      } else {
        continue;
      }
    } else {
      // A form without Resources draws with those of its user, so its names count against the
      // dictionary of the content that drew it.
      form_resources = resources;
      form_owner = owner;
    }
    // A form drawn again with the same resources uses the same names: scan it once, so that
    // forms drawing forms many times over cost one scan each.
    if (!scanned_.insert(Visit{*form_ref, form_owner}).second)
      continue;
    // The visit is already recorded at this point, so a form that draws itself, directly or
    // through another, ends at its second visit instead of recursing.
    if (const auto decoded = decode(*stream))
      content(*decoded, form_resources, form_owner, depth + 1);
    else
      distrust(form_resources, form_owner);
  }
}

// Returns how many entries went: with Im1, Im2 and Fm1 present and only Im1 in names, the result
// is 2.
std::size_t drop_unused(Dict &dictionary, const Names &names) {
  auto &entries = dictionary.entries();
  const auto before = entries.size();
  std::erase_if(entries, [&](const auto &entry) { return !names.contains(entry.key); });
  return before - entries.size();
}

// Works in two phases, because a dictionary may serve several pages: dropping entries during the
// scan would lose those that a later page draws. An unreadable page tree fails before any change,
// while an error in the second phase leaves earlier rewrites in the document.
std::expected<void, OrganizeError> prune_unused_xobjects(Document &document) {
  auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());
  Pruner pruner(document);
  for (const PageEntry &page : *pages) {
    const Object *resources_entry = page.inherited.get("Resources");
    if (!resources_entry)
      continue;
    Dict resources;
    XKey owner;
    if (const auto reference = resources_entry->as_ref()) {
      const SharedObject target = document.get(reference->num);
      const Dict *dict = target ? target->dict_or_stream_dict() : nullptr;
      if (!dict)
        continue;
      resources = *dict;
      owner = XKey{0, reference->num, reference->gen};
    } else if (const Dict *direct = resources_entry->as_dict()) {
      resources = *direct;
      // Starts at level 1 because the resources sit one step inside the page; a direct XObject
      // dictionary then gets level 2, which the second phase relies on.
      owner = XKey{1, page.reference.num, page.reference.gen};
    } else {
      continue;
    }
    const SharedObject page_object = document.get(page.reference.num);
    const Dict *page_dict = page_object ? page_object->dict_or_stream_dict() : nullptr;
    const Object *contents_entry = page_dict ? page_dict->get("Contents") : nullptr;
    if (!contents_entry)
      continue;
    const SharedObject contents = document.resolve(*contents_entry);
    folvex_cos::bytes::Buffer bytes;
    bool failed = false;
    if (contents && contents->as_stream()) {
      if (auto decoded = pruner.decode(*contents->as_stream()))
        bytes = std::move(*decoded);
      else
        failed = true;
    } else if (contents && contents->as_array()) {
      // The parts are joined before parsing because an operand and its operator may fall in
      // different parts.
      for (const Object &element : *contents->as_array()) {
        const SharedObject part = document.resolve(element);
        if (!part || !part->as_stream())
          continue;
        auto decoded = pruner.decode(*part->as_stream());
        if (!decoded) {
          failed = true;
          break;
        }
        bytes.insert(bytes.end(), decoded->begin(), decoded->end());
        // The line feed keeps the last token of one part from fusing with the first of the next,
        // as Q and q would into Qq.
        bytes.push_back(0x0A);
      }
    }
    // One unreadable part spoils the whole page: the bytes gathered so far are not scanned, and
    // the page's dictionary is kept as it is.
    if (failed) {
      pruner.distrust(resources, owner);
      continue;
    }
    if (!bytes.empty())
      pruner.content(bytes, resources, owner, 0);
  }

  for (const auto &[key, names] : pruner.used) {
    // Distrust from a single user outweighs the names gathered from the others.
    if (pruner.distrusted.contains(key))
      continue;
    const SharedObject object = document.get(key.num);
    if (key.level == 0) {
      // The edit is made on a copy, which set() then stores under the same number.
      Object copy = object ? *object : Object();
      Dict *dict = copy.as_dict_mut() ? copy.as_dict_mut()
                   : copy.as_stream_mut() ? &copy.as_stream_mut()->dict
                                          : nullptr;
      if (!dict)
        return std::unexpected(OrganizeError::from_cos(CosError::not_dictionary(key.num, key.gen)));
      drop_unused(*dict, names);
      document.set(key.num, key.gen, std::move(copy));
      continue;
    }
    if (!object || !object->dict_or_stream_dict())
      continue;
    Object copy = *object;
    // The check above guarantees a dictionary or a stream, so the second branch has a stream to
    // point into.
    Dict *owner = copy.as_dict_mut() ? copy.as_dict_mut() : &copy.as_stream_mut()->dict;
    Dict *holder = owner;
    Dict resources;
    if (key.level >= 2) {
      // Directly written resources of a page.
      const Object *own = owner->get("Resources");
      // A page with no Resources of its own, or with a reference there, does not hold this
      // dictionary directly, so nothing is edited.
      if (!own || own->as_ref() || !own->as_dict())
        continue;
      resources = *own->as_dict();
      // From here the edits go to a local copy of the resources, which has to be put back into the
      // page before the page is stored.
      holder = &resources;
    }
    const Object *xobject = holder->get("XObject");
    if (!xobject || xobject->as_ref() || !xobject->as_dict())
      continue;
    Dict pruned = *xobject->as_dict();
    if (drop_unused(pruned, names) == 0)
      continue;
    holder->set("XObject", Object(std::move(pruned)));
    if (key.level >= 2)
      owner->set("Resources", Object(std::move(resources)));
    document.set(key.num, key.gen, std::move(copy));
  }
  return {};
}

} // namespace folvex_organize::prune
