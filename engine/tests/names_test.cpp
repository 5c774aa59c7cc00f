// Names of comments: counted nouns, the nouns of comment requests, and the display names of
// annotation subtypes and of summary comments.
#include <gtest/gtest.h>

#include "comment_requests.h"

#include <optional>
#include <string>
#include <vector>

#include "folvex/engine/names.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::annotation_noun;
using folvex_engine::comment_kind;
using folvex_engine::comment_type_name;
using folvex_engine::plural;

TEST(Plural, OnlyACountOfOneKeepsTheNounAsWritten) {
  struct Case {
    std::string noun;
    std::uint64_t count;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Rotate page", 1, "Rotate page"},
      {"Rotate page", 0, "Rotate pages"},
      {"Rotate page", 2, "Rotate pages"},
      {"Move object", 18446744073709551615ULL, "Move objects"},
      {"Bus", 2, "Buss"}, // a final "s" is all it ever gains
      {"", 3, "s"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(plural(c.noun, c.count), c.expected);
  }
}

TEST(AnnotationNoun, ByShapeAndOptionBytes) {
  struct Case {
    std::uint8_t shape, first, second;
    std::string noun;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, "sticky note"},
      {1, 0, 0, "highlight"},
      {1, 1, 0, "underline"},
      {1, 2, 0, "strikethrough"},
      {1, 3, 0, "squiggly underline"},
      {2, 0, 0, "rectangle"},
      {3, 0, 0, "oval"},
      {4, 0, 4, "arrow"}, // no start ending, an open arrow at the end
      {4, 0, 0, "line"},
      {4, 4, 4, "line"},
      {4, 4, 0, "line"}, // the arrow at the start is not an arrow comment
      {4, 0, 5, "line"}, // a closed arrow is not either
      {5, 0, 0, "drawing"},
      {6, 0, 0, "text box"},
      {7, 0, 0, "text"},
      {8, 0, 0, "checkmark"},
      {8, 1, 0, "cross"},
      {8, 2, 0, "dot"},
      {8, 3, 0, "line"},
      {9, 0, 0, "signature"},
      {11, 0, 0, "signature"},
      {10, 0, 0, "stamp"},
      {12, 0, 0, "stamp"},
      {13, 0, 0, "redaction mark"},
      {14, 1, 0, "cloud"},
      {14, 0, 0, "polygon"},
      {15, 0, 0, "connected lines"},
      {16, 0, 0, "callout"},
      {17, 0, 0, "inserted text"},
      {18, 0, 0, "file attachment"},
      // Bytes this version does not know still name a comment.
      {1, 9, 0, "comment"},
      {8, 4, 0, "comment"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.noun + " from shape " + std::to_string(c.shape));
    EXPECT_EQ(annotation_noun(comment_request(c.shape, c.first, c.second)), c.noun);
  }
}

TEST(CommentTypeName, KnownSubtypesAndTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Text", "Sticky Note"},
      {"FreeText", "Text Box"},
      {"Highlight", "Highlight"},
      {"Underline", "Underline"},
      {"Squiggly", "Squiggly"},
      {"StrikeOut", "Strikethrough"},
      {"Line", "Line"},
      {"Square", "Rectangle"},
      {"Circle", "Oval"},
      {"Polygon", "Polygon"},
      {"PolyLine", "Polygonal Line"},
      {"Ink", "Pencil"},
      {"Stamp", "Stamp"},
      {"Sound", "Sound"},
      {"Redact", "Redaction"},
      {"FileAttachment", "File Attachment"},
      {"Caret", "Inserted Text"},
      {"text", "text"}, // case matters
      {"Widget", "Widget"},
      {"", ""},
  };
  for (const auto &[subtype, name] : cases) {
    SCOPED_TRACE(subtype);
    EXPECT_EQ(comment_type_name(subtype), name);
  }
}

TEST(CommentKind, IntentFirstThenSubtype) {
  struct Case {
    std::string subtype;
    std::optional<std::string> intent;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"FreeText", "FreeTextTypeWriter", "Typewriter"},
      {"FreeText", "FreeTextCallout", "Callout"},
      {"Polygon", "PolygonCloud", "Cloud"},
      {"FreeText", std::nullopt, "Text Box"},
      {"Text", std::nullopt, "Sticky Note"},
      {"Line", "LineArrow", "Line"},
      {"Square", "", "Rectangle"},
      {"Projection", std::nullopt, "Projection"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    folvex_render::inspect::Annotation annotation;
    annotation.subtype = c.subtype;
    annotation.intent = c.intent;
    EXPECT_EQ(comment_kind(annotation), c.kind);
  }
}

} // namespace
} // namespace folvex_engine_tests
