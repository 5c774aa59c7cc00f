#pragma once
// What the paragraph and line rewriters share: the page's resource copies, what a removed show
// still has to do for the text after it, and storing the edited page.
#include <optional>
#include <set>
#include <vector>

#include "page_text.h"

namespace folvex_edit::text::detail {

struct ResourceCopies {
  folvex_cos::object::Dict resources;  // direct copies: a shared dictionary is never changed
  folvex_cos::object::Dict fonts;
};
ResourceCopies resource_copies(const folvex_cos::document::Document& document,
                               const folvex_cos::object::Dict& page);

bool is_show(const Op& op);
// The operand when it is a number, else the integer 0.
folvex_cos::object::Object operand_number(const Op& op, std::size_t i);
// Some character other than "?" and a tab has no WinAnsiEncoding byte.
bool win_ansi_loses(std::string_view text);
// A standard Type1 font of that base name with WinAnsiEncoding.
folvex_cos::object::Dict standard_font(const std::string& base);
// The text's words (split at Unicode white space).
std::vector<std::string> words_of(std::string_view text);

// What a removed show did besides drawing ("T*"; "Tw", "Tc", "T*"; its advance as a one-number
// "TJ"), when text or line moves of its text object that stay follow it; nothing otherwise.
std::vector<Op> leftover_of(const PageText& text, std::size_t op,
                            const std::set<std::size_t>& removed);
// A one-number "TJ" moving the text position by the advance (text space) at the show's state.
std::optional<Op> advance_op(double advance, double size, double h_scale);
// Whether text or line moves that stay follow the operator in its text object.
bool followed(const PageText& text, std::size_t op, const std::set<std::size_t>& removed);

// Contents (and Resources when given) set on the page object as a local edit.
std::expected<void, EditError> store_page(folvex_cos::document::Document& document,
                                          const folvex_model::pages::Page& page,
                                          folvex_cos::object::Object contents,
                                          const folvex_cos::object::Dict* resources);

}  // namespace folvex_edit::text::detail
