// Detecting fields in flat forms: each chosen page's words (from its text, read under the page
// time limit so that a hostile page gives none instead of hanging the window), its boxes and
// rules, and the widgets already there go to the form library's detector; automatic detection
// adds every proposal as a field in one undo step.
#include <unordered_map>
#include <unordered_set>

#include "folvex/engine/page_words.h"
#include "folvex/engine/session.h"
#include "folvex/forms/read.h"
#include "page_texts.h"

namespace folvex_engine {

namespace {

namespace detect = folvex_forms::detect;

// The listed pages that exist, in the order given, duplicates kept; all pages for none.
std::vector<std::size_t> chosen_pages(std::span<const std::size_t> pages, std::size_t count) {
  std::vector<std::size_t> out;
  if (pages.empty()) {
    for (std::size_t page = 0; page < count; ++page)
      out.push_back(page);
    return out;
  }
  for (const std::size_t page : pages)
    if (page < count)
      out.push_back(page);
  return out;
}

// The words of each chosen page whose text could be read.
std::unordered_map<std::size_t, std::vector<detect::Word>>
words_of(const Document &record, const std::vector<std::size_t> &pages) {
  std::vector<std::size_t> distinct;
  std::unordered_set<std::size_t> seen;
  for (const std::size_t page : pages)
    if (seen.insert(page).second)
      distinct.push_back(page);
  std::unordered_map<std::size_t, std::vector<detect::Word>> out;
  detail::for_each_page_text(record, "folvex-detect", distinct,
                             [&](std::size_t page, const folvex_render::text::PageText &text) {
                               auto &words = out[page];
                               for (auto &word : js::page_words(text, record.info.pages[page]))
                                 words.push_back(detect::Word{std::move(word.text), word.rect});
                             });
  return out;
}

} // namespace

std::vector<FieldProposal> Session::detect_fields(DocId id,
                                                  std::span<const std::size_t> pages) const {
  std::vector<FieldProposal> out;
  const Document *record = find(id);
  if (!record || !record->editor)
    return out;
  const auto &doc = record->editor->doc;
  const std::vector<std::size_t> chosen = chosen_pages(pages, record->info.pages.size());
  if (chosen.empty())
    return out;
  std::unordered_set<std::string> taken;
  for (const FormField &field : *record->fields)
    taken.insert(field.full_name);
  std::unordered_map<std::size_t, std::vector<detect::Rect>> widgets_on;
  for (const auto &field : folvex_forms::fields_with_adopted(doc).fields)
    for (const auto &widget : field.widgets)
      if (widget.page)
        widgets_on[*widget.page].push_back(widget.rect);
  const auto words = words_of(*record, chosen);
  static const std::vector<detect::Word> no_words;
  for (const std::size_t page : chosen) {
    static const std::vector<detect::Rect> no_widgets;
    const auto on_page = widgets_on.find(page);
    const auto &existing = on_page == widgets_on.end() ? no_widgets : on_page->second;
    const auto found = words.find(page);
    const auto &page_words = found == words.end() ? no_words : found->second;
    for (auto &candidate :
         detect::detect(page_words, detect::page_shapes(doc, page), existing, taken)) {
      taken.insert(candidate.name);
      out.push_back(FieldProposal{page, std::move(candidate)});
    }
  }
  return out;
}

std::expected<std::vector<std::string>, EditError>
Session::auto_detect_fields(DocId id, std::span<const std::size_t> pages) {
  const Document *record = find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  const std::vector<FieldProposal> proposals = detect_fields(id, pages);
  std::vector<std::string> names;
  if (proposals.empty())
    return names;
  edits::Batch batch{"Detect form fields", {}};
  batch.edits.reserve(proposals.size());
  for (const FieldProposal &proposal : proposals) {
    const auto &candidate = proposal.candidate;
    folvex_forms::author::NewField kind;
    if (candidate.check_box)
      kind.value = folvex_forms::author::NewField::CheckBox{};
    else
      kind.value = folvex_forms::author::NewField::Text{candidate.rect[3] - candidate.rect[1] > 30};
    batch.edits.push_back(
        edits::AddField{candidate.name, std::move(kind), proposal.page, candidate.rect});
    names.push_back(candidate.name);
  }
  if (auto applied = apply(id, std::move(batch)); !applied)
    return std::unexpected(applied.error());
  return names;
}

} // namespace folvex_engine
