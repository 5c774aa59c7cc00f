// The field model: kinds, names as text, the state a value selects and the error texts.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/forms/error.h"
#include "folvex/forms/field.h"

namespace field_model_tests {

using namespace folvex_forms;

// The flags are read within one type: a text field stays Text even with all bits set. 98304 is
// 32768 + 65536, the radio and push button bits together, and push button wins. An unknown or
// empty type gives no kind rather than a default one.
TEST(FieldModel, KindsFromTypeAndFlags) {
  struct Case {
    std::string type;
    std::uint32_t flags;
    std::optional<FieldKind> kind;
  };
  const Case cases[] = {
      {"Tx", 0, FieldKind::Text},
      {"Tx", 0xFFFFFFFF, FieldKind::Text},
      {"Btn", 0, FieldKind::CheckBox},
      {"Btn", 32768, FieldKind::Radio},
      {"Btn", 65536, FieldKind::PushButton},
      {"Btn", 98304, FieldKind::PushButton},
      {"Ch", 0, FieldKind::List},
      {"Ch", 131072, FieldKind::Combo},
      {"Sig", 0, FieldKind::Signature},
      {"Foo", 0, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.flags));
    EXPECT_EQ(kind_of(c.type, c.flags), c.kind);
  }
}

// A name that is valid UTF-8 keeps its spaces, as in "Check Box1". One invalid byte changes how
// the whole name is written, so the space in "a b\xff" becomes #20 as well.
TEST(FieldModel, NamesAsTextAndBack) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"A#B", "A#23B"},
      {"\xe9", "#E9"},
      {"Check Box1", "Check Box1"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"a b\xff", "a#20b#FF"},
      // Valid UTF-8 keeps its control characters; only "#" is written as an escape.
      {std::string("\0#\x7f", 3), std::string("\0#23\x7f", 5)},
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(name_text(c.bytes), c.text);
    EXPECT_EQ(name_bytes(c.text), c.bytes);
  }
  EXPECT_EQ(name_bytes("#E9"), "\xe9");
  // An escape needs two hex digits, in either case: "#4a" is J, while "#zz", a short "#4" and a
  // lone "#" stay as they are.
  EXPECT_EQ(name_bytes("a#4"), "a#4");
  EXPECT_EQ(name_bytes("#zz1"), "#zz1");
  EXPECT_EQ(name_bytes("#4a#"), "J#");
  // name_bytes undoes name_text for every byte.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(name_bytes(name_text(one)), one) << b;
  }
}

TEST(FieldModel, StateForAValue) {
  Field radio;
  radio.kind = FieldKind::Radio;
  radio.widgets.resize(2);
  radio.widgets[0].on_state = "0";
  radio.widgets[1].on_state = "1";
  radio.options = {{"Yes", "Yes"}, {"No", "No"}};
  EXPECT_EQ(radio.state_for("No"), "1");
  EXPECT_EQ(radio.state_for("1"), "1");
  EXPECT_EQ(radio.state_for("Maybe"), std::nullopt);
  // Options pair with widgets by position, so "No", the second option, gave the second widget's
  // state. Three options against two widgets no longer pair up, and the lookup finds nothing.
  radio.options.push_back({"Other", "Other"});
  EXPECT_EQ(radio.state_for("No"), std::nullopt);
  // A text field never maps options onto widgets.
  Field text = radio;
  text.kind = FieldKind::Text;
  // Dropping the third option makes the counts equal again, so the empty result below comes from
  // the kind alone. A direct match with an on state still works.
  text.options.pop_back();
  EXPECT_EQ(text.state_for("No"), std::nullopt);
  EXPECT_EQ(text.state_for("0"), "0");
}

TEST(FieldModel, ErrorTexts) {
  EXPECT_EQ(FormError::no_fields().message(), "the document has no form fields");
  EXPECT_EQ(FormError::no_field("a\"b").message(), R"(there is no field named "a\"b")");
  // The explicit length 7 keeps the zero byte, which would otherwise end the text.
  EXPECT_EQ(FormError::read_only(std::string("x\\\t\r\n\0\x01", 7)).message(),
            R"("x\\\t\r\n\0\u{1}" is read-only)");
  EXPECT_EQ(FormError::invalid("border width must be between 0 and 12 points").message(),
            "border width must be between 0 and 12 points");
  EXPECT_EQ(FormError::from_cos(folvex_cos::CosError::not_dictionary(5, 0)).message(),
            folvex_cos::CosError::not_dictionary(5, 0).message());
  EXPECT_EQ(fmt::format("{}", FormError::no_fields()), "the document has no form fields");
}

} // namespace field_model_tests
