#pragma once
// Records of the annotation, measurement, form, page-organisation, content-editing,
// redaction libraries that edits carry as parameters (the content-editing
// library's paragraph style comes from folvex/edit/paragraphs.h). Only what the engine itself
// reads or passes on is here, as plain values; each of those libraries takes its types over when
// it is built, as folvex/edit/mark_kind.h did for page marks, folvex/forms/field.h for field values,
// folvex/forms/author.h for new fields and field properties, folvex/forms/scripting.h for script changes of fields, folvex/redact/sanitize.h for the kinds of hidden information, folvex/ocr/text_layer.h for placed words, folvex/js/request.h for script requests and folvex/annot/types.h and request.h
// for the edit stamp, line endings, note icons, stamp kinds and comment requests. No operation of those libraries is declared here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "folvex/annot/links.h"
#include "folvex/annot/request.h"
#include "folvex/annot/types.h"
#include "folvex/cos/object.h"
#include "folvex/edit/added.h"
#include "folvex/edit/marks.h"
#include "folvex/edit/objects.h"
#include "folvex/edit/paragraphs.h"
#include "folvex/forms/author.h"
#include "folvex/forms/field.h"
#include "folvex/forms/scripting.h"
#include "folvex/js/request.h"
#include "folvex/measure/measurement.h"
#include "folvex/ocr/text_layer.h"
#include "folvex/redact/sanitize.h"




namespace folvex_edit {


// A mark's source already embedded in the document: the object, its size and whether it is a
// picture (else a page of a PDF).
struct EmbeddedSource {
  folvex_cos::object::ObjRef object;
  double width = 0;
  double height = 0;
  bool is_image = true;
  bool operator==(const EmbeddedSource &) const = default;
};

// A watermark: its text (or a source placed by the engine from a file), its size and look and
// where it sits. A size of 0 fits the text to the page.
struct WatermarkSettings {
  std::string text;
  std::optional<EmbeddedSource> placed;
  double scale = 0.5;                    // of a file source, relative to the page, 0.05 … 1
  double size = 0;                       // font size in points
  std::array<double, 3> colour{0.6, 0.6, 0.6};
  double opacity = 0.5;
  double rotation = 45;                  // degrees, counter-clockwise
  std::array<double, 2> offset{0, 0};    // of its centre from the page's, in points
  bool behind = false;                   // drawn behind the page content
  bool operator==(const WatermarkSettings &) const = default;
};

// A background: a colour, or a source placed by the engine from a file.
struct BackgroundSettings {
  std::array<double, 3> colour{1, 1, 0.85};
  double opacity = 1;
  double scale = 1;                      // of a file source, relative to the page, 0.05 … 1
  std::optional<EmbeddedSource> placed;
  bool operator==(const BackgroundSettings &) const = default;
};

} // namespace folvex_edit

