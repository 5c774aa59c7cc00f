// Runs arbitrary bytes as document JavaScript through the engine's script runner over a small
// AcroForm document with a text, a number, a check box, a combo box, a list box and a nested text
// field. The input is parts split by lines holding only "%%":
//   1. the event: its name, the number of the target field and the value ("Keystroke 1 12.5");
//   2. the field script; 3. a document-level script;
//   4. up to four texts, one a line, which util.printf, util.printd and util.printx are given as
//      format and value arguments by a document-level script of the target's own.
// The run has a short time budget, and its promises are checked: it ends within the budget and the
// runner's grace (its thread too, when it was given up on; run_watch.h says how each driver
// measures that), it writes only the document's fields,
// and every value and text it gives back is valid UTF-8.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/cos/utf8.h"
#include "folvex/engine/js_runner.h"
#include "folvex/forms/read.h"
#include "folvex/forms/scripting.h"
#include "folvex/js/run.h"
#include "folvex/js/script_thread.h"
#include "folvex/testing/testing.h"
#include "run_watch.h"

namespace {

using folvex_cos::document::Document;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds budget{200};
// After the runner gives up on its thread (the budget and the run's own grace), the thread's
// engine stops it; slack for a machine busy with other fuzzers.
constexpr std::chrono::milliseconds grace{300};
constexpr std::size_t max_part = 16 * 1024;  // longer scripts only slow the fuzzer down
constexpr std::size_t max_texts = 4;

Document the_form() {
  const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R";
  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 10 0 R] "
      "/DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
      "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 11 0 R] >>",
      "<< " + w + " /FT /Tx /T (name) /V (Ann \\303\\251) /MaxLen 20 /Rect [50 700 250 720] >>",
      "<< " + w + " /FT /Tx /T (amount) /V (12.50) /Rect [50 660 250 680] /AA << "
      "/F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> "
      "/K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> >> >>",
      "<< " + w + " /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [50 620 70 640] "
      "/AP << /N << /Yes 9 0 R /Off 9 0 R >> >> >>",
      "<< " + w + " /FT /Ch /Ff 131072 /T (colour) /V (red) /Rect [50 580 250 600] "
      "/Opt [(red) [(g) (green)] (blue)] >>",
      "<< " + w + " /FT /Ch /Ff 2097152 /T (sizes) /V [(S) (L)] /Rect [50 480 250 560] "
      "/Opt [(S) (M) (L)] /F 4 >>",
      "<< /Length 0 >>\nstream\n\nendstream",
      "<< /T (address) /Kids [11 0 R] >>",
      "<< " + w + " /Parent 10 0 R /FT /Tx /T (city) /V (Paris) /Rect [50 440 250 460] >>",
      "<< /Title (Order) /Author (\\376\\377\\000A\\000n\\000n) >>",
  };
  std::vector<std::pair<std::uint32_t, std::string>> numbered;
  for (std::size_t i = 0; i < objects.size(); ++i)
    numbered.emplace_back(static_cast<std::uint32_t>(i + 1), objects[i]);
  const std::string text = folvex_testing::pdf_with_objects(numbered, "/Root 1 0 R /Info 12 0 R");
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  auto doc = Document::open_with_stream_limit(bytes, std::nullopt, std::uint64_t(1) << 30);
  if (!doc)
    __builtin_trap(); // the fixed form must open
  return std::move(*doc);
}

std::vector<std::string_view> parts(std::string_view bytes) {
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t at = bytes.starts_with("%%\n") ? 0 : bytes.find("\n%%\n");
    if (at == std::string_view::npos) {
      out.push_back(bytes);
      return out;
    }
    out.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at == 0 ? 3 : at + 4);
  }
}

// A JavaScript string literal of the bytes: well-formed UTF-8 as its characters, any other byte
// as the character of its value, everything written as an escape.
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto d = folvex_cos::utf8::decode_at(bytes, pos);
    char32_t c = d.well_formed ? d.c : static_cast<unsigned char>(bytes[pos]);
    pos += d.well_formed ? d.length : 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += fmt::format("\\u{:04X}\\u{:04X}", 0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF));
    } else {
      out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
    }
  }
  return out + "\"";
}

// The target's own document-level script: each util formatting function given the input's texts,
// its result written to a field so that the run returns it.
std::string util_script(std::string_view texts) {
  std::string list;
  std::size_t count = 0;
  while (count < max_texts) {
    const std::size_t eol = texts.find('\n');
    list += (count ? ", " : "") + literal(texts.substr(0, eol));
    ++count;
    if (eol == std::string_view::npos)
      break;
    texts.remove_prefix(eol + 1);
  }
  for (; count < max_texts; ++count)
    list += ", \"\"";
  return "var s = [" + list + "];\n" + R"(function t(f) { try { return f(); } catch (e) { return String(e); } }
getField("name").value = t(function () { return util.printf(s[0], s[1], s[2], s[3]); });
getField("amount").value = t(function () { return util.printf(s[0], Number(s[1]), Number(s[2]), s[3]); });
getField("colour").value = t(function () { return util.printx(s[0], s[1]); });
getField("address.city").value = t(function () { return util.printd(s[0], new Date(Number(s[1]) || s[1])); });
getField("sizes").value = t(function () { return util.printd(Number(s[2]) | 0, new Date(s[3])); });
)";
}

bool all_valid(const std::vector<std::string> &texts) {
  for (const std::string &t : texts)
    if (!folvex_cos::utf8::valid(t))
      return false;
  return true;
}

bool state_valid(const folvex_js::FieldState &s) {
  if (!folvex_cos::utf8::valid(s.name) || !all_valid(s.values) || !all_valid(s.defaults))
    return false;
  for (const auto &[value, shown] : s.items)
    if (!folvex_cos::utf8::valid(value) || !folvex_cos::utf8::valid(shown))
      return false;
  return (!s.text_color || all_valid(*s.text_color)) && (!s.fill_color || all_valid(*s.fill_color));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const Document form = the_form();
  static const folvex_forms::Fields listed = folvex_forms::fields_with_adopted(form);
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    for (const auto &f : listed.fields)
      out.insert(f.name);
    return out;
  }();
  if (listed.fields.empty())
    __builtin_trap();

  const auto input = parts({reinterpret_cast<const char *>(data), size});
  auto part = [&](std::size_t i) {
    return i < input.size() ? input[i].substr(0, max_part) : std::string_view{};
  };
  std::string_view head = part(0).substr(0, part(0).find('\n'));
  const std::size_t space = head.find(' ');
  // The engine hands scripts, event names and values over as UTF-8, scripts made so by the form
  // reader: the input's bytes are taken as that reader takes them.
  const std::string event_name = folvex_cos::utf8::lossy(head.substr(0, std::min<std::size_t>(space, 32)));
  std::string_view rest = space == std::string_view::npos ? std::string_view{} : head.substr(space + 1);
  std::size_t target = 0, digits = 0;
  while (digits < rest.size() && digits < 4 && rest[digits] >= '0' && rest[digits] <= '9')
    target = target * 10 + static_cast<std::size_t>(rest[digits++] - '0');
  const folvex_forms::Field &field = listed.fields[target % listed.fields.size()];
  const std::string value = folvex_cos::utf8::lossy(rest.substr(std::min(rest.size(), digits + 1)));

  Document doc = form.clone();
  (void)folvex_forms::scripting::set_document_script(doc, "a-util", util_script(part(3)));
  if (!part(2).empty())
    (void)folvex_forms::scripting::set_document_script(doc, "b-doc", folvex_cos::utf8::lossy(part(2)));

  const auto start = Clock::now();
  // The runner gives up on its thread the run's grace after the budget; by then the thread's
  // engine has seen the deadline too, however long the built-ins it runs.
  const folvex_fuzz::RunWatch watch(folvex_fuzz::driver_watch,
                                    budget + folvex_js::abandon_grace + grace);
  folvex_engine::js::JsRunner runner(doc, "order.pdf", budget);
  const auto before = runner.states(listed.fields);
  const auto event = folvex_js::Event::field(event_name, field.name, value);
  const auto out = runner.run_script(folvex_cos::utf8::lossy(part(1)), event, before, start + budget);
  if (!watch.within())
    __builtin_trap(); // the runner waited past its budget and grace
  if (!folvex_fuzz::abandoned_threads_stop(watch))
    __builtin_trap(); // a thread given up on did not stop

  for (const auto &state : out.changes)
    if (!names.contains(state.name) || !state_valid(state))
      __builtin_trap();
  for (const auto &change : folvex_engine::js::changes(before, folvex_engine::js::merged(before, out.changes)))
    if (!names.contains(change.name))
      __builtin_trap();
  if (!folvex_cos::utf8::valid(out.value) || !folvex_cos::utf8::valid(out.change) ||
      !all_valid(out.alerts) || !all_valid(out.console) ||
      (out.result && !folvex_cos::utf8::valid(*out.result)) ||
      (out.error && !folvex_cos::utf8::valid(*out.error)))
    __builtin_trap();
  return 0;
}
