#pragma once
// An XFA form's values kept twice, in its datasets packet and in its AcroForm fields, kept in
// step: after an edit the fields are written into the datasets, and at opening the values
// another viewer left in the datasets are taken into the fields.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/engine/neighbours.h"
#include "folvex/forms/field.h"
#include "folvex/xfa/data.h"

namespace folvex_engine {

// The AcroForm values as the XFA data functions take them, in listing order; `listed` is a
// listing of this very document state when the caller has one.
std::vector<folvex_xfa::data::FieldDatum>
xfa_field_data(const folvex_cos::document::Document &doc,
               const folvex_forms::Fields *listed = nullptr);

// Writes the AcroForm values into the datasets; `datasets` is the stream an earlier write of
// this edit made, and becomes the one this write made. The write's notes, or the XFA engine's
// message.
std::expected<std::vector<std::string>, std::string>
xfa_sync_datasets(folvex_cos::document::Document &doc, const folvex_xfa::model::Template *form,
                  std::optional<folvex_cos::object::ObjRef> &datasets,
                  const folvex_forms::Fields *listed = nullptr);

// The export text of the first option whose export or display text is the value; else the
// value.
std::string xfa_values_from_datasets(const std::vector<std::pair<std::string, std::string>> &options,
                                     std::string_view value);

// The opening step: a copy holding the datasets' values in the fields that differ, and their
// names; none when nothing differs; the reason when they could not be applied.
std::expected<std::optional<XfaAdoption>, std::string>
adopt_from_datasets(const folvex_cos::document::Document &doc);

} // namespace folvex_engine
