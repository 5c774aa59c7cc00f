#pragma once
// The form XObject that draws one source page on the print sheets: its content (unless only form
// fields print) and the appearances of its annotations that print.
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/model/pages.h"
#include "folvex/print/settings.h"

namespace folvex_print::detail {

// Prefix of the names the page form gives its annotations' appearances: no page's own XObject
// dictionary holds a name of the print document's private prefix, so none of its entries is lost.
constexpr std::string_view appearance_prefix = "QvPrP";

// Whether an annotation with these flags and this subtype prints with the content choice.
bool annotation_prints(const folvex_cos::object::Dict& annotation, Content content);

// Adds the page's form to `doc` (the working copy) and answers its reference.
folvex_cos::object::ObjRef add_page_form(folvex_cos::document::Document& doc,
                                         const folvex_model::pages::Page& page, Content content);

}  // namespace folvex_print::detail
