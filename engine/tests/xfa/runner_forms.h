#pragma once
// The small dynamic XFA forms the runner's tests open, written by the project's fixture writer.
#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "xfa_fixture.h"

namespace runner_forms {

// A dynamic form: a name field, rows of items and a button whose click script is given.
inline std::string click_form(std::string_view language, std::string_view script) {
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
      "<pageSet><pageArea name=\"p\"><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"720\"/>"
      "<medium stock=\"letter\" short=\"612\" long=\"792\"/></pageArea></pageSet>"
      "<field name=\"who\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/></field>"
      "<subform name=\"row\" layout=\"tb\"><occur min=\"1\" max=\"-1\"/>"
      "<field name=\"item\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/></field></subform>"
      "<field name=\"add\" w=\"80\" h=\"20\"><ui><button/></ui><caption><value><text>Add"
      "</text></value></caption><event activity=\"click\"><script contentType=\"{}\">{}"
      "</script></event></field>"
      "</subform></template></xdp:xdp>",
      language, script);
}

inline const char *const row_data =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
    "<who>Ada</who><row><item>first</item></row></form1></xfa:data></xfa:datasets>";

// The form with row_data, written as a dynamic form (laid out on opening) or a static one, its
// packets compressed when asked.
inline std::filesystem::path written_form(const folvex_testing::TempDir &dir,
                                          std::string_view name, const std::string &form,
                                          bool dynamic = true, bool flate = false) {
  const std::string spec = fmt::format(
      "{{{}\"packets\": [{{\"name\": \"template\", \"flate\": {}, \"text\": {}}}, "
      "{{\"name\": \"datasets\", \"text\": {}}}]}}",
      dynamic ? "\"needs_rendering\": {\"catalog\": true}, " : "", flate ? "true" : "false",
      xfa_fixture::quoted(form), xfa_fixture::quoted(row_data));
  return xfa_fixture::write(dir, name, spec).pdf;
}

inline std::string js_event(std::string_view activity, std::string_view script) {
  return fmt::format("<event activity=\"{}\"><script contentType=\"application/x-javascript\">{}"
                     "</script></event>",
                     activity, script);
}

// The form with `events` in place of the button's click event.
inline std::string with_click_events(std::string form, const std::string &events) {
  const std::string empty_click =
      "<event activity=\"click\"><script contentType=\"application/x-javascript\"></script>"
      "</event>";
  const auto at = form.find(empty_click);
  if (at != std::string::npos)
    form.replace(at, empty_click.size(), events);
  return form;
}

} // namespace runner_forms
