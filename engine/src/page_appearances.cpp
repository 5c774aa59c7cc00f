// The per-page appearance source of the render configuration. Generating for the whole file at
// opening cost seconds for a file of 160,000 comments and made the display bytes an update the
// interpreter reads slowly; a page's own comments cost what that page shows.
#include "page_appearances.h"

#include <mutex>

#include "folvex/cos/serialize.h"

namespace folvex_engine::detail {

namespace {

using CosDocument = folvex_cos::document::Document;
using folvex_platform::mupdf::ObjectUpdate;

// A snapshot of the document the display bytes were written from; one page at a time.
struct Source {
  std::mutex lock;
  CosDocument doc;
  std::shared_ptr<const Neighbours> seams;
};

} // namespace

std::vector<ObjectUpdate> changed_objects(const CosDocument &base, const CosDocument &changed) {
  std::vector<ObjectUpdate> out;
  for (const auto &[num, slot] : changed.edits) {
    if (slot.kind != folvex_cos::document::Slot::Kind::Present || !slot.object)
      continue;
    const auto before = base.edits.find(num);
    if (before != base.edits.end() && before->second.object == slot.object)
      continue;
    ObjectUpdate update;
    update.num = num;
    update.gen = slot.gen;
    update.added = num >= base.next_number;
    folvex_cos::bytes::Buffer text;
    if (const auto *stream = slot.object->as_stream()) {
      auto raw = stream->raw_within(folvex_cos::document::max_stream_limit);
      if (!raw)
        continue;
      update.stream = std::move(*raw);
      folvex_cos::writer::serialize(folvex_cos::object::Object(stream->dict), text);
    } else {
      folvex_cos::writer::serialize(*slot.object, text);
    }
    update.dict.assign(text.begin(), text.end());
    out.push_back(std::move(update));
  }
  return out;
}

std::shared_ptr<const folvex_platform::mupdf::PageUpdates>
page_appearances(std::shared_ptr<const Neighbours> seams, const CosDocument &doc) {
  auto source = std::make_shared<Source>();
  source->doc = doc.clone();
  source->seams = seams ? std::move(seams) : unavailable_neighbours();
  return std::make_shared<const folvex_platform::mupdf::PageUpdates>(
      [source](std::uint32_t page) -> std::vector<ObjectUpdate> {
        try {
          std::lock_guard guard(source->lock);
          const CosDocument &base = source->doc;
          const folvex_cos::object::ObjRef ref{page, base.generation(page)};
          auto copy = source->seams->with_missing_appearances(base, std::span(&ref, 1));
          if (!copy)
            return {};
          return changed_objects(base, *copy);
        } catch (...) {
          return {}; // the page shows without generated appearances
        }
      });
}

} // namespace folvex_engine::detail
