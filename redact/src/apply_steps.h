#pragma once
// The steps of applying redaction that work on one page.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/model/pages.h"
#include "folvex/redact/interp.h"
#include "folvex/redact/records.h"

namespace folvex_redact::apply_steps {

// A widget of a form field: its annotation and the field's full name.
struct Widget {
  folvex_cos::object::ObjRef id;
  std::string field;
};

// What one page's step leaves to the later steps.
struct PageRun {
  std::uint64_t index = 0;
  folvex_cos::object::ObjRef id;
  std::vector<const Mark *> marks; // in mark order
  std::vector<Rect> rects;         // every rectangle of those marks, mark by mark
  std::vector<Quad> quads;         // the corners of each of those rectangles, in the same order
};

// The page's resources, copied: its /Resources followed once when a dictionary, else empty.
folvex_cos::object::Dict page_resources(const folvex_cos::document::Document &document,
                                        const folvex_cos::object::Dict &page);

// Runs the interpreter over the page's decoded content under one budget for the page (its own
// streams' bytes count against what its forms may still decode); Unreadable (index + 1) when the
// budget runs out.
std::expected<interp::Rewrite, RedactError> walk(folvex_cos::document::Document &document,
                                                 interp::Scope &scope,
                                                 std::span<const folvex_cos::bytes::Buffer> data,
                                                 const folvex_cos::object::Dict &resources,
                                                 std::uint64_t index);

// Rewrites the page's content under its rectangles, stores the changed streams and new
// resources, and cleans the structure tree for it.
std::expected<void, RedactError> redact_content(folvex_cos::document::Document &document,
                                                const folvex_model::pages::Page &page,
                                                const PageRun &run, RedactStats &stats,
                                                bool skip_rewrite);

// Removes the page's marks, the annotations overlapping its rectangles and their pop-ups; the
// names of fields whose widgets overlap are appended to `fields` once each.
std::expected<void, RedactError> remove_annotations(folvex_cos::document::Document &document,
                                                    const PageRun &run,
                                                    std::span<const Widget> widgets,
                                                    std::vector<std::string> &fields,
                                                    RedactStats &stats);

// The count-only pass over the page, leaving out the listed overlay streams: how many glyphs
// and inline images are still under its rectangles.
std::expected<std::uint64_t, RedactError>
count_left(folvex_cos::document::Document &document, const folvex_model::pages::Page &page,
           std::uint64_t index, std::span<const Rect> rects, std::span<const Quad> quads,
           std::span<const folvex_cos::object::ObjRef> overlays);

} // namespace folvex_redact::apply_steps
