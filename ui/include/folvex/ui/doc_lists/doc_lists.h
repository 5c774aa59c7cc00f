#pragma once
// The right panel's lists of document parts: layers with their visibility, attached files with
// save and open, signatures with their validity, and the differences of a comparison. Each body
// writes one request into the frame's slots; the panel carries it out after drawing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/neighbours.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/sign_ui/panel.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::doc_lists {

// A (list index, flag) request: a layer's wanted visibility, or an attachment with open (true)
// or save (false).
using IndexFlag = std::pair<std::size_t, bool>;

// The Compare list stops here; the header and the legend still count every difference.
constexpr std::size_t max_compare_rows = 2000;

// "1023 bytes", "1.0 KB", "1.5 MB".
std::string size_text(std::uint64_t bytes);
// The attachment's size, "on page {label}" for one held by a comment, and its description,
// joined by "  ·  "; a missing part leaves no separator.
std::string detail_line(const folvex_render::inspect::Attachment &attachment,
                        const std::vector<folvex_render::inspect::PageInfo> &pages);
// Whether an attached file may be opened as a document: its name ends with ".pdf" in any case.
bool opens_as_pdf(std::string_view name);

// The order the signatures list shows: signed entries first, each group by revision, ties in
// list order (indices into the list).
std::vector<std::size_t> signature_order(const std::vector<folvex_engine::SignatureInfo> &list);
// "Rev. 2: Certified by Ann", or "Unsigned signature field: Sig1".
std::string signature_title(const folvex_engine::SignatureInfo &entry);
// The status icon's name and fixed colour.
std::pair<std::string_view, theme::Color> signature_icon(const folvex_engine::SignatureInfo &entry);

// `+ "new"`, `− "old"`, `"old" → "new"`.
std::string difference_text(const folvex_compare::Change &change);
// Row `index` of the Compare list: the text differences in order, then the places where the
// rendered pages differ away from the words ("Visual", "The page looks different here; the words
// are the same"). None past the end.
std::optional<compare_ui::RowFace> difference_row(const compare_ui::CompareState &state,
                                                  std::size_t index);

void layers(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
            const folvex_render::inspect::DocInfo &info, std::optional<IndexFlag> &layer);
void attachments(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
                 const folvex_render::inspect::DocInfo &info, std::optional<IndexFlag> &attachment);
// The document's signature fields, checked, or the empty display when it has none.
void signatures(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
                const std::vector<folvex_engine::SignatureInfo> &list,
                std::vector<std::string> &expanded, std::optional<sign_ui::PanelAction> &signature);
void compare(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
             const compare_ui::CompareState *state, folvex_engine::DocId active,
             std::optional<compare_ui::CompareAction> &comparison);

// After drawing: the requests carried out on the application.
void carry_out_comparison(FolvexApp &app, const compare_ui::CompareAction &action);
void carry_out_signature(FolvexApp &app, const sign_ui::PanelAction &action);
void carry_out_layer(FolvexApp &app, folvex_engine::DocId doc, IndexFlag request);

} // namespace folvex_ui::doc_lists
