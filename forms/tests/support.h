#pragma once
// Test helpers: forms written as PDF objects, and looking fields up in a listing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/serialize.h"
#include "folvex/forms/af.h"
#include "folvex/forms/read.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"

namespace folvex_forms_tests {

using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

// A catalog (1) with the form dictionary `acroform` (none when empty), a page tree (2) and pages
// 3, 4, … whose /Annots are the given texts (none when empty); the caller's objects follow.
inline folvex_cos::document::Document form_doc(const std::string &acroform,
                                               const std::vector<std::string> &annots,
                                               const Objects &objects,
                                               const std::string &page_extra = "") {
  return folvex_testing::form_document(acroform, annots, objects, page_extra);
}

// The field of that full name; fails the test when there is none.
inline const folvex_forms::Field *field_named(const folvex_forms::Fields &fields,
                                              const std::string &name) {
  for (const auto &f : fields.fields)
    if (f.name == name)
      return &f;
  ADD_FAILURE() << "no field named " << name;
  return nullptr;
}

// A number format: decimals, grouping and negative styles, currency and where it goes.
inline folvex_forms::af::Format number_format(std::uint8_t decimals, std::uint8_t sep,
                                              std::uint8_t neg, std::string currency,
                                              bool prepend) {
  return folvex_forms::af::Format{
      folvex_forms::af::Format::Number{decimals, sep, neg, std::move(currency), prepend}};
}

// The PDF syntax of an object, and of the object stored under a reference, without the blanks
// that delimiters make needless: tables of expected dictionaries read as they are written.
inline std::string pdf_text(const folvex_cos::object::Object &object) {
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(object, out);
  const std::string text(out.begin(), out.end());
  std::string compact;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool needless =
        text[i] == ' ' && i + 1 < text.size() &&
        (std::string_view("/[(<").find(text[i + 1]) != std::string_view::npos ||
         (!compact.empty() && std::string_view(">])").find(compact.back()) != std::string_view::npos));
    if (!needless)
      compact.push_back(text[i]);
  }
  return compact;
}
inline std::string stored_text(const folvex_cos::document::Document &doc,
                               folvex_cos::object::ObjRef ref) {
  return pdf_text(*doc.get(ref.num));
}

inline std::vector<std::string> names_of(const folvex_forms::Fields &fields) {
  std::vector<std::string> out;
  for (const auto &f : fields.fields)
    out.push_back(f.name);
  return out;
}

} // namespace folvex_forms_tests
