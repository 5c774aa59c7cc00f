// "Do" under the marks: hidden XObjects go, pictures are removed or cleared, forms are walked
// and replaced by private copies; the form itself never changes, so its other users keep it.
#include "quad_cover.h"
#include "unpainted.h"
#include "walk.h"

namespace folvex_redact::interp::detail {
namespace {

using folvex_cos::object::Stream;

// Enters an object added in this run under a private name at this level, once per level.
std::string name_for(Walk &walk, ObjRef ref) {
  // A second painting of the same object finds its first name here, so it is listed once in
  // new_xobjects.
  if (const auto it = walk.copy_names.find(ref); it != walk.copy_names.end())
    return it->second;
  std::string name = fresh_name(walk.scope, walk.xobjects);
  // The name is recorded in three places: here for later lookups in this run, in new_xobjects for
  // whoever builds the final resources, and in copy_names for reuse.
  walk.xobjects.set(name, Object(ref));
  walk.result.new_xobjects.emplace_back(name, ref);
  walk.copy_names.emplace(ref, name);
  return name;
}

void paint_as(Walk &walk, ObjRef ref) {
  walk.emit(Op::make("Do", {Object::name(name_for(walk, ref))}));
  walk.mark_changed();
}

void drop(Walk &walk) {
  // Nothing is emitted, and that is the removal: the caller leaves out the "Do", and this marks
  // the stream and the open sections.
  walk.mark_changed();
  walk.lost_content();
}

// Whether one area holds the whole picture painted under the matrix: its rectangle holds the
// picture's box, and a turned area holds its four corners too.
bool covered_whole(const Scope &scope, const Matrix &ctm) {
  // Maps a corner of the unit square to the page. Under the matrix 50 50 -50 50 50 0, the corner
  // (1, 0) lands on (100, 50) and (0, 1) on (0, 50).
  const auto at = [&](double u, double v) {
    return Corner{ctm.a * u + ctm.c * v + ctm.e, ctm.b * u + ctm.d * v + ctm.f};
  };
  return held_whole(scope, from_content(ctm.bbox({0, 0, 1, 1})),
                    {at(0, 0), at(1, 0), at(0, 1), at(1, 1)});
}

void paint_image(Walk &walk, const Op &op, const Stream &image) {
  Scope &scope = walk.scope;
  const Rect box = from_content(walk.gs.ctm.bbox({0, 0, 1, 1}));
  if (scope.count_only || !overlaps_any(scope.rects, box)) {
    walk.emit(op);
    return;
  }
  if (covered_whole(scope, walk.gs.ctm)) {
    ++scope.stats.images_removed;
    drop(walk);
    return;
  }
  ImagePaint cleared = clear_picture(walk.doc, image, walk.gs.ctm, scope.rects, scope.quads);
  switch (cleared.kind) {
  // Overlapping boxes don't settle the matter: the picture may still come back untouched, and then
  // keeps its old name.
  case ImagePaint::Kind::Untouched:
    walk.emit(op);
    return;
  case ImagePaint::Kind::Drop:
    ++scope.stats.images_removed;
    drop(walk);
    return;
  case ImagePaint::Kind::Replaced: {
    // The cleared picture becomes a new object and the original is not written to, so other places
    // that paint it are unaffected.
    const ObjRef ref = walk.doc.add(Object(std::move(cleared.replacement)));
    ++scope.stats.images_cleared;
    paint_as(walk, ref);
    walk.lost_content();
    return;
  }
  }
}

// Walks the form under M and makes its private copy when the walk changed anything.
FormCopy walk_form(Walk &walk, ObjRef form_ref, const Stream &form, const Matrix &m,
                   const std::optional<Dict> &own_resources) {
  Scope &scope = walk.scope;
  auto data = decode(form, scope.budget);
  if (!data)
    return FormCopy{FormCopy::Kind::Removed};

  // A form without its own resources is read with those of the content around it, and
  // resources_owner then stays with the outer owner.
  const Dict &resources = own_resources ? *own_resources : walk.resources;
  // The fonts, the owner and the depth are set for the inner walk and put back after it, since the
  // outer content goes on with them.
  auto outer_fonts = std::exchange(scope.fonts, {});
  const ObjRef outer_owner = scope.resources_owner;
  if (own_resources)
    scope.resources_owner = form_ref;
  const RedactStats before = scope.stats;
  ++scope.depth;
  const Buffer content = std::move(*data);
  Rewrite inner = process(walk.doc, scope, std::span(&content, 1), resources, m);
  --scope.depth;
  scope.fonts = std::move(outer_fonts);
  scope.resources_owner = outer_owner;

  FormCopy outcome;
  outcome.found = inner.found;
  // The counters run on through the whole scope, so a difference shows what this walk removed.
  // With glyphs_removed at 4 before and 7 after, content was lost. Removed paths do not count
  // here.
  outcome.lost = scope.stats.glyphs_removed != before.glyphs_removed ||
                 scope.stats.images_removed != before.images_removed ||
                 scope.stats.images_cleared != before.images_cleared ||
                 scope.stats.forms_removed != before.forms_removed;
  if (inner.unreadable || scope.count_only)
    return outcome;
  const bool content_changed = inner.streams.front().has_value();
  if (!content_changed && inner.new_xobjects.empty())
    return outcome;

  // The form's dictionary is copied, and the old Length goes because it describes the original's
  // data.
  Dict dict = form.dict;
  dict.remove("Length");
  // The copy's own resources lose the pictures and forms its content stopped painting: kept,
  // the original picture's bytes would reach the saved file through the copy.
  const bool prune = content_changed && own_resources;
  if (!inner.new_xobjects.empty() || prune) {
    // The copy gets direct resources of its own even when the form had inherited them, so that the
    // new names can be found from its content.
    Dict res = resources;
    if (!inner.new_xobjects.empty()) {
      Dict entries = res_dict(walk.doc, resources, "XObject");
      for (auto &[name, ref] : inner.new_xobjects)
        entries.set(name, Object(ref));
      res.set("XObject", Object(std::move(entries)));
    }
    // This comes after the new names are entered. They are painted by the new content and not by
    // the old, so pruning leaves them in place.
    if (prune)
      unpainted::drop(walk.doc, res, std::span(&content, 1), std::span(&*inner.streams.front(), 1));
    dict.set("Resources", Object(std::move(res)));
  }
  // With unchanged content the encoded data is taken over as it is, still matching the filters
  // named in the copied dictionary.
  Stream copy = content_changed ? Stream::flate(std::move(dict), *inner.streams.front())
                                : Stream{std::move(dict), form.data};
  outcome.kind = FormCopy::Kind::Copied;
  outcome.copy = walk.doc.add(Object(std::move(copy)));
  ++scope.stats.forms_copied;
  return outcome;
}

void paint_form(Walk &walk, const Op &op, ObjRef form_ref, const Stream &form) {
  Scope &scope = walk.scope;
  const Matrix m =
      xobject::matrix(walk.doc, form.dict.get("Matrix")).value_or(Matrix{}).then(walk.gs.ctm);
  // A form whose box is clear of the marks needs no walk. This shortcut is off while there is a
  // crop or a hidden layer, as those can matter away from the marks, and a form without a box is
  // walked.
  if (const auto box = xobject::bbox(walk.doc, form.dict.get("BBox"));
      box && !scope.crop && scope.hidden.empty()) {
    if (!overlaps_any(scope.rects, from_content(m.bbox(to_content(*box))))) {
      walk.emit(op);
      return;
    }
  }
  // The limit also ends forms that paint themselves. In a rewrite the form is removed, since what
  // it holds below this depth has not been examined.
  if (scope.depth >= max_form_depth) {
    if (scope.count_only) {
      walk.emit(op);
      return;
    }
    ++scope.stats.forms_removed;
    drop(walk);
    return;
  }
  const auto own = xobject::resources(walk.doc, form.dict.get("Resources"));
  // The key holds what the result depends on. The same form painted at two places meets the marks
  // differently, so the matrix is part of it; inherited resources count by their owner, and a
  // counting run must not hand its result to a rewrite.
  const FormKey key{form_ref,    m.a,
                    m.b,         m.c,
                    m.d,         m.e,
                    m.f,         own ? form_ref : scope.resources_owner,
                    scope.depth, scope.count_only};
  FormCopy outcome;
  if (const auto it = scope.copies.find(key); it != scope.copies.end()) {
    outcome = it->second;
  } else {
    outcome = walk_form(walk, form_ref, form, m, own);
    // A walk cut short by the budget is incomplete, so it is not put in the cache.
    if (scope.budget.spent)
      return;
    scope.copies.emplace(key, outcome);
  }
  // Added for cached results too, so a form painted twice counts its findings twice.
  walk.result.found += outcome.found;
  if (scope.count_only) {
    walk.emit(op);
    return;
  }
  // The sections around this "Do" may describe what the form showed, so a loss inside it reaches
  // them.
  if (outcome.lost)
    walk.lost_content();
  switch (outcome.kind) {
  case FormCopy::Kind::Unchanged:
    walk.emit(op);
    return;
  case FormCopy::Kind::Removed:
    ++scope.stats.forms_removed;
    drop(walk);
    return;
  case FormCopy::Kind::Copied:
    paint_as(walk, outcome.copy);
    return;
  }
}

} // namespace

void handle_do(Walk &walk, const Op &op) {
  const auto name = op.operands.empty() ? std::nullopt : op.operands[0].as_name();
  // Looks in walk.xobjects, which also has the names added in this run. If any step of the chain
  // fails, the operator goes out unchanged.
  const Object *entry = name ? walk.xobjects.get(*name) : nullptr;
  const auto ref = entry ? entry->as_ref() : std::nullopt;
  const auto object = ref ? walk.doc.get(ref->num) : nullptr;
  const Stream *stream = object ? object->as_stream() : nullptr;
  if (!stream) {
    walk.emit(op);
    return;
  }
  Scope &scope = walk.scope;
  if (const Object *oc = stream->dict.get("OC")) {
    // Hidden content goes wherever it stands on the page, so this comes before any test against
    // the marks.
    if (Scope::layer_hidden(scope.hidden, walk.doc, *oc)) {
      if (scope.count_only) {
        walk.emit(op);
      } else {
        ++scope.hidden_removed;
        walk.mark_changed();
      }
      return;
    }
  }
  const auto subtype = stream->dict.name("Subtype");
  if (subtype == std::string_view("Image")) {
    paint_image(walk, op, *stream);
  } else if (subtype == std::string_view("Form")) {
    paint_form(walk, op, *ref, *stream);
  } else {
    walk.emit(op);
  }
}

} // namespace folvex_redact::interp::detail
