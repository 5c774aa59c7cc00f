// Opens arbitrary bytes as a document and lists its form fields, then runs every field's value
// through its native format, keystroke and range rules; the same bytes are also read as a script
// and as typed values by the native form functions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/forms/af_values.h"
#include "folvex/forms/read.h"

namespace {

constexpr std::uint64_t fuzz_stream_limit = 1 << 20; // larger decodes only slow the fuzzer down
constexpr std::size_t fuzz_text_limit = 4096;        // longer texts only slow the string readers

void check_listing(const folvex_forms::Fields &listed) {
  if (listed.adopted > listed.fields.size())
    __builtin_trap();
  for (const auto &field : listed.fields) {
    for (const auto &widget : field.widgets)
      if (widget.rotation % 90 != 0 || widget.rotation < 0 || widget.rotation >= 360)
        __builtin_trap();
    const auto &actions = field.actions;
    for (const auto &value : field.values) {
      (void)folvex_forms::af::format_value(actions.format, value);
      (void)folvex_forms::af::keystroke(actions.format, field.name, value);
      (void)folvex_forms::af::validate(actions.validate, value);
    }
    // Recognised formats write scripts that read back as the same format.
    if (const auto scripts = folvex_forms::af::format_js(actions.format)) {
      const bool mask =
          std::holds_alternative<folvex_forms::af::Format::Mask>(actions.format.value);
      if (folvex_forms::af::parse_format(mask ? scripts->second : scripts->first) != actions.format)
        __builtin_trap();
    }
  }
}

void read_as_text(std::string_view text) {
  using namespace folvex_forms::af;
  (void)parse_format(text);
  (void)parse_validate(text);
  (void)parse_calculate(text);
  (void)button_script(text);
  (void)make_number(text);
  (void)apply_mask("(999) 999-9999", text);
  if (const auto date = parse_date(text, "mm/dd/yyyy h:MM:ss tt"))
    (void)format_date(*date, "dddd, mmmm d, yyyy HH:MM");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using folvex_cos::document::Document;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  read_as_text(text.substr(0, fuzz_text_limit));
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(data, data + size);
  auto doc = Document::open_with_stream_limit(bytes, std::nullopt, fuzz_stream_limit);
  if (!doc)
    return 0;
  check_listing(folvex_forms::fields_with_adopted(*doc));
  return 0;
}
