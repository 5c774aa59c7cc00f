#pragma once
// Passwords as the interpreter is given them: revision 5 and 6 files compare the password after
// SASLprep, which the interpreter does not apply, so the prepared form is tried after the text.
#include <mupdf/pdf.h>

#include <string>

namespace folvex_platform::mupdf::detail {

// The password after SASLprep when that differs from the text; empty otherwise (or when the
// preparation refuses the text). Call outside fz_try.
std::string prepared_password(const char* password);

// Whether the password opens the document: as given, or in its prepared form (null: none) for
// revisions 5 and 6. Plain C state only: may run inside fz_try.
inline int authenticate(fz_context* ctx, pdf_document* doc, const char* password,
                        const char* prepared) {
  if (pdf_authenticate_password(ctx, doc, password)) return 1;
  if (!prepared || !doc->crypt || pdf_crypt_revision(ctx, doc->crypt) < 5) return 0;
  return pdf_authenticate_password(ctx, doc, prepared);
}

}  // namespace folvex_platform::mupdf::detail
