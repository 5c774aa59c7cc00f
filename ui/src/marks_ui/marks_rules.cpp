// The page marks dialog's rules without drawing: the tokens, the preview texts, when OK may be
// pressed and the edit it makes.
#include <algorithm>
#include <cmath>

#include "folvex/ui/marks_ui/marks.h"

namespace folvex_ui::marks_ui {

namespace {

constexpr std::string_view blanks = " \t\r\n\f\v";
constexpr std::string_view watermark_hint = "CONFIDENTIAL";

void append_token(MarksDraft& d, std::string_view token) {
  const auto texts = folvex_edit::slots(d.hf);
  *texts[std::min(d.focus, texts.size() - 1)] += token;
}

// The file as the edit carries it: only when the source is a chosen file.
std::optional<folvex_engine::MarkFile> source_of(const MarksDraft& d) {
  if (!d.from_file || !d.file) return std::nullopt;
  return folvex_engine::MarkFile{d.file->name, d.file->bytes,
                                 std::max<std::size_t>(d.file_page, 1) - 1};
}

}  // namespace

bool add_bates_placeholder(MarksDraft& draft) {
  draft.focus = right_footer;
  for (const std::string* text : folvex_edit::slots(draft.hf))
    if (text->find("<<Bates") != std::string::npos) return false;
  *folvex_edit::slots(draft.hf)[right_footer] = std::string(bates_placeholder);
  return true;
}

void insert_page_number(MarksDraft& draft) {
  append_token(draft, page_tokens[std::min(draft.page_format, page_tokens.size() - 1)]);
}

void insert_date(MarksDraft& draft) {
  append_token(draft, date_tokens[std::min(draft.date_format, date_tokens.size() - 1)]);
}

std::string_view token_face(std::string_view token) {
  while (token.starts_with('<')) token.remove_prefix(1);
  while (token.ends_with('>')) token.remove_suffix(1);
  return token;
}

std::string preview_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool pair = i + 1 < text.size() && text[i] == text[i + 1] &&
                      (text[i] == '<' || text[i] == '>');
    if (pair) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool has_text(std::string_view text) { return text.find_first_not_of(blanks) != text.npos; }

std::string watermark_preview(std::string_view text) {
  const auto first = text.find_first_not_of(blanks);
  if (first == text.npos) return std::string(watermark_hint);
  const auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

bool something_to_apply(const MarksDraft& d, MarksKind kind) {
  switch (kind) {
    case MarksKind::HeaderFooter:
      return std::ranges::any_of(folvex_edit::slots(d.hf), [](const std::string* t) { return has_text(*t); });
    case MarksKind::Watermark: return d.from_file ? d.file.has_value() : has_text(d.watermark.text);
    case MarksKind::Background: return !d.from_file || d.file.has_value();
  }
  return false;
}

bool is_pdf(const folvex_cos::bytes::SharedBuffer& bytes) {
  if (!bytes || bytes->size() < 4) return false;
  const auto* b = bytes->data();
  return b[0] == '%' && b[1] == 'P' && b[2] == 'D' && b[3] == 'F';
}

double margin_inches(double points) { return std::round(points / points_per_inch * 100) / 100; }

double margin_points(double inches) { return inches * points_per_inch; }

folvex_engine::Edit edit_for(const MarksDraft& d, MarksKind kind, std::size_t page_count) {
  namespace ed = folvex_engine::edits;
  const std::vector<std::size_t> chosen = d.range.pages(page_count);
  const folvex_engine::PageList pages(chosen.begin(), chosen.end());
  switch (kind) {
    case MarksKind::Watermark: {
      ed::Watermark edit{pages, d.watermark, source_of(d), d.update};
      if (d.fit) edit.settings.size = 0;
      return folvex_engine::Edit{std::move(edit)};
    }
    case MarksKind::Background:
      return folvex_engine::Edit{ed::Background{pages, source_of(d), d.background, d.update}};
    case MarksKind::HeaderFooter: break;
  }
  return folvex_engine::Edit{ed::HeaderFooter{pages, d.hf, d.update}};
}

}  // namespace folvex_ui::marks_ui
