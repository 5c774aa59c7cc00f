#pragma once
// The redaction content interpreter: walks the content of one page (or of one form XObject) with
// a graphics state and rewrites it so that whatever is painted under the marks is gone while
// everything else keeps its exact place. Text goes glyph by glyph, paths are removed or clipped,
// shadings are clipped, inline images are removed, images are removed or cleared and forms are
// replaced by rewritten private copies. The same walk counts what it would remove (count-only)
// and strips hidden optional content or text outside a crop box for sanitising.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/content/matrix.h"
#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/fonts/pdf.h"
#include "folvex/redact/records.h"

namespace folvex_redact::interp {

using folvex_content::Matrix;
using folvex_cos::bytes::Buffer;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using Metrics = folvex_fonts::pdf::Metrics;

// Largest total of bytes one page's walk decodes (its forms included).
constexpr std::uint64_t max_decoded_bytes = 1073741824; // 1 GiB: more is a decompression bomb
// Most operators one page's walk goes through, forms included, counting every paint anew.
constexpr std::uint64_t max_operators = 67108864; // a hostile nesting of forms would hang the edit
// Deepest nesting of form XObjects that is walked; a deeper form is removed.
constexpr std::uint64_t max_form_depth = 12;

// What one page's walk may still spend. Once spent, the page is unreadable: the walk stops and
// its result must not be stored.
struct Budget {
  std::uint64_t bytes = max_decoded_bytes;
  std::uint64_t operators = max_operators;
  bool spent = false;

  // Takes n from what is left; false (and spent) when not that much is left.
  bool take_bytes(std::uint64_t n);
  bool take_operators(std::uint64_t n);
};

// Why a stream could not be decoded within a budget.
enum class DecodeFailure { Damaged, OverBudget };

// The stream's data with all its filters applied, strictly (damage is a failure), charged against
// the budget. A stream larger than 1 GiB on its own is Damaged; one that only passes what is left
// of the budget is OverBudget and spends it.
std::expected<Buffer, DecodeFailure> decode(const folvex_cos::object::Stream &stream,
                                            Budget &budget);

// What one walk of a form under one matrix and one set of resources gave, so that later paints
// of the same form reuse it instead of walking it again.
struct FormCopy {
  enum class Kind { Unchanged, Removed, Copied };
  Kind kind = Kind::Unchanged;
  ObjRef copy{};           // Copied: the private copy
  std::uint64_t found = 0; // count-only: what the walk found under the marks
  bool lost = false;       // glyphs or pictures were taken out of it
};

// A form's paint: the form, the matrix it is painted with, whose resources it runs under (the
// form that owns them, or no reference for the caller's), the depth and the mode.
using FormKey =
    std::tuple<ObjRef, double, double, double, double, double, double, ObjRef, std::uint64_t, bool>;

// The settings and shared state of one page's run; also shared across the recursion into forms.
struct Scope {
  std::optional<Rect> crop{};       // visible area for sanitising; absent when applying marks
  std::vector<ObjRef> hidden{};     // hidden optional-content groups; empty when applying marks
  std::vector<std::string> taken{}; // private names handed out by fresh_name in this run
  std::span<const Rect> rects{};    // the page's mark rectangles, in the caller's order
  // The corners of each rectangle's area, one per rectangle (empty: the rectangles are the
  // areas); text is tested against them, so that a mark on a turned line keeps its neighbours.
  std::span<const Quad> quads{};
  RedactStats &stats;
  std::map<std::string, std::shared_ptr<const Metrics>> fonts{}; // this resource level's fonts
  std::uint64_t hidden_removed = 0;     // hidden sections and hidden XObjects removed
  std::uint64_t depth = 0;              // form nesting; 0 for page content
  bool count_only = false;              // count what would be removed, change nothing
  Budget budget{};                      // decoded bytes and operators left for this page
  std::map<FormKey, FormCopy> copies{}; // the forms walked in this run
  ObjRef resources_owner{};
  // Every font object read in this run, so that no font is read again for each form walked.
  std::map<ObjRef, std::shared_ptr<const Metrics>>
      font_objects{}; // the form whose resources the current level runs under

  // Whether the box lies inside one rectangle widened by 0.01 on every side.
  static bool covered(std::span<const Rect> rects, const Rect &box);
  // Whether an optional-content value (a group or a membership dictionary) is hidden.
  static bool layer_hidden(std::span<const ObjRef> hidden,
                           const folvex_cos::document::Document &doc,
                           const folvex_cos::object::Object &value);
};

// The graphics state that "q" saves and "Q" restores.
struct Gs {
  std::shared_ptr<const Metrics> font;
  Matrix ctm;
  double size = 0;
  double char_spacing = 0;
  double word_spacing = 0;
  std::int64_t render_mode = 0;
  double h_scale = 1;
  double leading = 0;
  double rise = 0;
};

// The result of one run.
struct Rewrite {
  std::vector<std::optional<Buffer>> streams; // per input stream: its new bytes, absent if same
  std::vector<std::pair<std::string, ObjRef>> new_xobjects; // to add to the XObject resources
  std::uint64_t found = 0; // count-only: glyphs and inline images under the marks
  bool unreadable = false; // the budget ran out: the content can't be walked safely
};

// Rewrites the decoded content streams that run under the resources, starting from the base
// matrix. Adds new objects (copies of forms and pictures) to the document and changes nothing
// else there. Never fails; a spent budget shows as `unreadable`.
Rewrite process(folvex_cos::document::Document &doc, Scope &scope, std::span<const Buffer> streams,
                const Dict &resources, const Matrix &base);

// The clip operators that keep the region minus each overlapping mark, in the user space of ctm;
// none when ctm can't be inverted, an empty list when no mark overlaps. With `quads` (one per
// rectangle), a turned mark takes out its own area rather than its rectangle.
std::optional<std::vector<folvex_content::Op>> clip_out(std::span<const Rect> rects,
                                                        const Matrix &ctm, const Rect &region,
                                                        std::span<const Quad> quads = {});

// A new private name ("QvRedacted" and a number) that is neither taken in this run nor a key
// of the XObject dictionary; it is taken.
std::string fresh_name(Scope &scope, const Dict &xobjects);

// The entries of the resources' sub-dictionary under key ("Font", "XObject", "Properties", ...),
// resolved and copied; empty when missing or not a dictionary.
Dict res_dict(const folvex_cos::document::Document &doc, const Dict &resources,
              std::string_view key);

// Readers of values in an XObject's dictionary, each resolved first.
namespace xobject {
std::optional<Matrix> matrix(const folvex_cos::document::Document &doc,
                             const folvex_cos::object::Object *value);
std::optional<Rect> bbox(const folvex_cos::document::Document &doc,
                         const folvex_cos::object::Object *value);
std::optional<Dict> resources(const folvex_cos::document::Document &doc,
                              const folvex_cos::object::Object *value);
} // namespace xobject

} // namespace folvex_redact::interp
