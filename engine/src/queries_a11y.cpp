// The ready-made edits that fix an accessibility finding: the document language, the title
// shown in the window, and the tab order of every page.
#include <fmt/format.h>

#include "folvex/a11y/rules.h"
#include "folvex/cos/utf8.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/organize/info.h"
#include "folvex/organize/view.h"

namespace folvex_engine {

namespace {

std::string trim_white(std::string_view text) {
  return std::string(folvex_cos::utf8::trim_white_space(text));
}

// The file name without its trailing ".pdf" (each of them), then its trailing ".PDF".
std::string title_from_file(std::string name) {
  // The order of the suffixes matters: "a.PDF.pdf" becomes "a", but "a.pdf.PDF" becomes "a.pdf".
  // Other spellings such as ".Pdf" stay.
  for (const std::string_view suffix : {".pdf", ".PDF"})
    while (name.ends_with(suffix))
      name.resize(name.size() - suffix.size());
  return name;
}

constexpr std::uint8_t structure_tab_order = 2;

} // namespace

// Only builds the edit; the document is unchanged until the caller applies it. The text serves the
// language and title rules and is ignored for the tab order.
std::expected<Edit, std::string>
Document::accessibility_fix(folvex_a11y::Rule rule, std::optional<std::string> text) const {
  using folvex_a11y::Rule;
  // The edits below carry a whole initial view, so they start from the current one and change a
  // single field, which keeps the other settings.
  const auto view = editor ? folvex_organize::view::initial_view(editor->doc)
                           : folvex_organize::view::InitialView{};
  const std::string given = text ? trim_white(*text) : std::string();
  switch (rule) {
  case Rule::PrimaryLanguage: {
    // Text of white space alone was trimmed to nothing and counts as missing.
    if (given.empty())
      return std::unexpected(std::string("give the document language (for example en-US)"));
    auto with_language = view;
    with_language.lang = given;
    return Edit(edits::SetInitialView{with_language});
  }
  case Rule::Title: {
    std::string title = given;
    // The title is the given text, else the document's own if it is not blank, else one made from
    // the file name.
    if (title.empty() && editor)
      if (auto existing = folvex_organize::info(editor->doc, "Title");
          existing && !trim_white(*existing).empty())
        title = std::move(*existing);
    if (title.empty())
      title = title_from_file(name);
    auto showing_title = view;
    showing_title.display_doc_title = true;
    // A batch, so the title and the setting that shows it travel as one edit.
    return Edit(edits::Batch{"Set document title",
                             {Edit(edits::SetDocumentInfo{"Title", title}),
                              Edit(edits::SetInitialView{showing_title})}});
  }
  case Rule::TabOrder: {
    PageList pages;
    for (std::size_t i = 0; i < info.pages.size(); ++i)
      pages.push_back(i);
    return Edit(edits::SetTabOrder{std::move(pages), structure_tab_order});
  }
  default:
    return std::unexpected(fmt::format("\"{}\" has no automatic fix", folvex_a11y::name(rule)));
  }
}

} // namespace folvex_engine
