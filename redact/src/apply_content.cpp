// Applying redaction to one page's content: the rewrite, storing what changed, the structure
// tree, and the count-only verification.
#include <algorithm>
#include <numeric>
#include <set>

#include "folvex/content/content_stream.h"

#include "apply_steps.h"
#include "unpainted.h"
#include "folvex/redact/interp.h"
#include "folvex/redact/page_streams.h"
#include "folvex/redact/tags.h"

namespace folvex_redact::apply_steps {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// Gives write access to the dictionary of an object, be it a plain dictionary or the one a stream
// carries, and null for other kinds. The pointer looks into `object`, so it must not be used once
// that object has been moved or destroyed.
Dict *dict_of(Object &object) {
  if (Dict *d = object.as_dict_mut())
    return d;
  if (Stream *s = object.as_stream_mut())
    return &s->dict;
  return nullptr;
}

// The new stream of a changed entry: the old one's dictionary without its length and the
// added-content tag, the new bytes compressed.
ObjRef store_stream(Document &document, const Object &entry,
                    const folvex_cos::bytes::Buffer &bytes) {
  const auto old = document.resolve(entry);
  Dict dict;
  // An entry that does not resolve to a stream starts from an empty dictionary.
  if (const auto *s = old->as_stream())
    dict = s->dict;
  dict.remove("Length");
  dict.remove("QvAdded");
  // The bytes go into a new object and the old stream is left as it is, so another page that
  // refers to the old one keeps its content.
  return document.add(Object(Stream::flate(std::move(dict), bytes)));
}

} // namespace

// Runs the interpreter over the decoded content under one budget for the page: what the page's
// own streams decoded to counts against what its forms may still decode.
std::expected<interp::Rewrite, RedactError> walk(Document &document, interp::Scope &scope,
                                                 std::span<const folvex_cos::bytes::Buffer> data,
                                                 const Dict &resources, std::uint64_t index) {
  // The sum starts from a 64-bit zero because std::accumulate adds in the type of its initial
  // value.
  const std::uint64_t total =
      std::accumulate(data.begin(), data.end(), std::uint64_t{0},
                      [](std::uint64_t sum, const auto &d) { return sum + d.size(); });
  // The page's own bytes are charged before the interpreter runs, so `process` starts with what is
  // left of the budget. The error carries index + 1: index 0 is reported as 1.
  if (!scope.budget.take_bytes(total))
    return std::unexpected(RedactError::unreadable(index + 1));
  interp::Rewrite rewrite = interp::process(document, scope, data, resources, {});
  if (rewrite.unreadable)
    return std::unexpected(RedactError::unreadable(index + 1));
  return rewrite;
}

// Hands out a copy, so redact_content can add entries without altering a resource dictionary that
// other pages may refer to. A missing value and one that is no dictionary both give an empty
// result.
Dict page_resources(const Document &document, const Dict &page) {
  const Object *value = page.get("Resources");
  if (value == nullptr)
    return {};
  const auto followed = document.resolve(*value);
  if (const Dict *d = followed->dict_or_stream_dict())
    return *d;
  return {};
}

std::expected<void, RedactError> redact_content(Document &document,
                                                const folvex_model::pages::Page &page,
                                                const PageRun &run, RedactStats &stats,
                                                bool skip_rewrite) {
  // The streams are read even when the rewrite is skipped, so a page whose content can't be read
  // fails either way.
  auto before = page_streams(document, page.dict, run.index);
  if (!before)
    return std::unexpected(before.error());
  if (skip_rewrite)
    return {};
  Dict resources = page_resources(document, page.dict);
  interp::Scope scope{.rects = run.rects, .quads = run.quads, .stats = stats};
  auto rewrite = walk(document, scope, before->decoded, resources, run.index);
  if (!rewrite)
    return std::unexpected(rewrite.error());

  // A slot without a value means that stream stays as it was. New XObjects are tested separately
  // because they need new resources even when no slot has a value.
  const bool changed = rewrite->new_xobjects.size() > 0 ||
                       std::any_of(rewrite->streams.begin(), rewrite->streams.end(),
                                   [](const auto &s) { return s.has_value(); });
  // Leaving here keeps an unchanged page exactly as it was: Contents, Resources, Thumb and the
  // structure tree are not touched.
  if (!changed)
    return {};

  // Slot i of the rewrite belongs to entry i, so the entries keep their order and number, and one
  // without new bytes keeps its old reference.
  Array entries(before->entries.begin(), before->entries.end());
  for (std::size_t i = 0; i < entries.size() && i < rewrite->streams.size(); ++i) {
    if (rewrite->streams[i])
      entries[i] = Object(store_stream(document, entries[i], *rewrite->streams[i]));
  }
  if (!rewrite->new_xobjects.empty()) {
    // The XObject dictionary is copied, extended and put straight into this page's resources, so
    // one shared through a reference is not changed. The new names are set last and therefore win
    // over an old entry of the same name.
    Dict xobjects;
    if (const Object *value = resources.get("XObject")) {
      const auto followed = document.resolve(*value);
      if (const Dict *d = followed->dict_or_stream_dict())
        xobjects = *d;
    }
    for (const auto &[name, ref] : rewrite->new_xobjects)
      xobjects.set(name, Object(ref));
    resources.set("XObject", Object(std::move(xobjects)));
  }
  // The decoded content as it will be after storing: new bytes where a stream was rewritten, old
  // bytes elsewhere. `drop` gets both versions, and has to run before `resources` is moved into
  // the page below.
  std::vector<folvex_cos::bytes::Buffer> now = before->decoded;
  for (std::size_t i = 0; i < now.size() && i < rewrite->streams.size(); ++i) {
    if (rewrite->streams[i])
      now[i] = *rewrite->streams[i];
  }
  unpainted::drop(document, resources, before->decoded, now);

  // The page is edited as a copy and put back with `set`, so the error return below leaves the
  // stored page object as it was.
  Object stored = *document.get(run.id.num);
  Dict *dict = dict_of(stored);
  if (dict == nullptr) {
    return std::unexpected(
        RedactError::cos(folvex_cos::CosError::not_dictionary(run.id.num, run.id.gen)));
  }
  dict->set("Contents", Object(std::move(entries)));
  dict->set("Resources", Object(std::move(resources)));
  // A thumbnail would still show what was covered.
  dict->remove("Thumb");
  // Copied because `dict` points into `stored`, which is moved into the document next.
  const Dict written = *dict;
  document.set(run.id.num, run.id.gen, std::move(stored));

  // Read through the dictionary just written: `page.dict` still names the old Contents. Cleaning
  // the structure tree needs the content from before and after, so it comes last.
  auto after = page_streams(document, written, run.index);
  if (!after)
    return std::unexpected(after.error());
  auto changed_elements = tags::clean_up(document, run.id, before->decoded, after->decoded);
  if (!changed_elements)
    return std::unexpected(RedactError::cos(changed_elements.error()));
  stats.elements_changed += *changed_elements;
  return {};
}

std::expected<std::uint64_t, RedactError>
count_left(Document &document, const folvex_model::pages::Page &page, std::uint64_t index,
           std::span<const Rect> rects, std::span<const Quad> quads,
           std::span<const ObjRef> overlays) {
  auto content = page_streams(document, page.dict, index);
  if (!content)
    return std::unexpected(content.error());
  std::vector<folvex_cos::bytes::Buffer> kept;
  for (std::size_t i = 0; i < content->entries.size(); ++i) {
    // Overlays are recognised by reference, so an entry without one is kept and counted. Leaving
    // them out keeps the overlay text itself from being counted as content that was missed.
    const auto ref = content->entries[i].as_ref();
    if (ref && std::find(overlays.begin(), overlays.end(), *ref) != overlays.end())
      continue;
    kept.push_back(std::move(content->decoded[i]));
  }
  // The scope needs statistics to write to, but a verification pass must not add to the caller's
  // numbers.
  RedactStats thrown_away;
  interp::Scope scope{.rects = rects, .quads = quads, .stats = thrown_away, .count_only = true};
  const Dict resources = page_resources(document, page.dict);
  auto rewrite = walk(document, scope, kept, resources, index);
  if (!rewrite)
    return std::unexpected(rewrite.error());
  return rewrite->found;
}

} // namespace folvex_redact::apply_steps
