// The globals of a document run: the document's functions and facts, app, util, console,
// display, color and event. Every native only records what the script asks for.
#include <cmath>
#include <limits>

#include "folvex/js/objects.h"

namespace folvex_js {
namespace {

using folvex_platform::duktape::Attrs;

constexpr Attrs hidden_writable{true, false, true};  // natives: writable, configurable
constexpr Attrs fixed_name{false, false, true};      // configurable only
constexpr Attrs constant{false, false, false};

// Defines the function on whatever object is on top of the stack when called, which is at -2 once
// the function is pushed. Scripts see length as the function's length; nargs is how many arguments
// the native receives, -1 meaning as many as were given.
void put_native(Ctx &ctx, std::string_view name, folvex_platform::duktape::Native fn, int length,
                int nargs) {
  ctx.push_native(fn, nargs, length);
  ctx.def_value(-2, name, hidden_writable);
}

// A number truncated toward zero to an index: negative numbers and NaN give 0, numbers beyond
// the range saturate.
std::uint64_t index_of(double d) {
  // Written as a negation so that NaN, which fails every comparison, also gives 0 and never
  // reaches the cast.
  if (!(d > 0))
    return 0;
  // The literal is 2 to the 64th, the first value that does not fit; casting it or anything above
  // it would be undefined.
  if (d >= 18446744073709551616.0)
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(d);
}

// The charge comes first because it throws once the output limit is passed; the request is then
// not stored.
void record(Ctx &ctx, Request request, std::size_t bytes) {
  Host &h = host(ctx);
  h.charge(ctx, bytes);
  h.requests.push_back(std::move(request));
}

// An exact name wins; failing that, the first field in list order below that name is taken. With
// only "addr.street" present, "addr" finds it, and the object is bound to "addr.street".
int get_field(Ctx &ctx) {
  const std::string name = text(ctx, 0);
  const Host &h = host(ctx);
  for (const FieldState &f : h.fields)
    if (f.name == name) {
      field_object(ctx, name);
      return 1;
    }
  // The dot keeps "addr" from matching a field called "address".
  const std::string prefix = name + ".";
  for (const FieldState &f : h.fields)
    if (f.name.starts_with(prefix)) {
      const std::string full = f.name;
      field_object(ctx, full);
      return 1;
    }
  ctx.push_null();
  return 1;
}

// Negative numbers and NaN become 0 and so name the first field; an index past the end gives null.
int get_nth_field_name(Ctx &ctx) {
  const std::uint64_t i = index_of(ctx.to_number(0));
  const Host &h = host(ctx);
  if (i >= h.fields.size()) {
    ctx.push_null();
    return 1;
  }
  const std::string name = h.fields[i].name;
  ctx.push_text(name);
  return 1;
}

// The space left for output bounds the list while it is still being read, before its total is
// charged. Null or undefined gives an empty list.
int reset_form(Ctx &ctx) {
  std::vector<std::string> names = strings(ctx, 0, host(ctx).output_left());
  std::size_t bytes = 0;
  for (const std::string &n : names)
    bytes += n.size();
  record(ctx, Request{Request::ResetForm{std::move(names)}}, bytes);
  return 0;
}

int print(Ctx &ctx) {
  record(ctx, Request{Request::Print{}}, 0);
  return 0;
}

int submit_form(Ctx &ctx) {
  std::string address = message(ctx, 0, "cURL");
  // Taken before the move on the next line empties the text.
  const std::size_t bytes = address.size();
  record(ctx, Request{Request::SubmitForm{std::move(address)}}, bytes);
  return 0;
}

// Stands in for functions a script may call without effect; returning 0 hands it undefined.
int nothing(Ctx &) { return 0; }

int num_fields(Ctx &ctx) {
  ctx.push_number(static_cast<double>(host(ctx).fields.size()));
  return 1;
}

int page_num_get(Ctx &ctx) {
  ctx.push_number(static_cast<double>(host(ctx).page));
  return 1;
}

// Clamps to the last page: with 5 pages, 9 becomes 4. The host's page is updated too, so a later
// read of pageNum in the same run sees the new number.
int page_num_set(Ctx &ctx) {
  std::uint64_t p = index_of(ctx.to_number(0));
  Host &h = host(ctx);
  // Without the zero case the subtraction would wrap to a huge page number for a document with no
  // pages.
  const std::uint64_t last = h.page_count == 0 ? 0 : h.page_count - 1;
  if (p > last)
    p = last;
  h.page = p;
  record(ctx, Request{Request::GoToPage{p}}, 0);
  return 0;
}

// Nothing waits for an answer: the text is kept for the outcome and the script is always told 1.
int app_alert(Ctx &ctx) {
  std::string text_of = message(ctx, 0, "cMsg");
  Host &h = host(ctx);
  h.charge(ctx, text_of.size());
  h.alerts.push_back(std::move(text_of));
  ctx.push_number(1);
  return 1;
}

int app_beep(Ctx &ctx) {
  record(ctx, Request{Request::Beep{}}, 0);
  return 0;
}

// Null is the answer whatever was asked, so a script must be ready for it.
int app_response(Ctx &ctx) {
  ctx.push_null();
  return 1;
}

int app_launch_url(Ctx &ctx) {
  std::string address = message(ctx, 0, "cURL");
  const std::size_t bytes = address.size();
  record(ctx, Request{Request::LaunchUrl{std::move(address)}}, bytes);
  return 0;
}

// Hands back an empty object so that the script has something to keep and pass to the clear
// functions. The code it was given is never scheduled.
int app_timer(Ctx &ctx) {
  ctx.push_object();
  return 1;
}

int console_println(Ctx &ctx) {
  std::string line = text(ctx, 0);
  Host &h = host(ctx);
  h.charge(ctx, line.size());
  h.console.push_back(std::move(line));
  return 0;
}

// Drops the lines but not their charge, so a script that prints and clears in a loop still reaches
// the output limit.
int console_clear(Ctx &ctx) {
  host(ctx).console.clear();
  return 0;
}

// Expects the global object on top of the stack and leaves it there; the app object is built above
// it and popped into it by the last line.
void install_app(Ctx &ctx) {
  ctx.push_object();
  put_native(ctx, "alert", app_alert, 1, 1);
  put_native(ctx, "beep", app_beep, 0, 0);
  put_native(ctx, "response", app_response, 1, 1);
  put_native(ctx, "launchURL", app_launch_url, 2, 2);
  put_native(ctx, "setTimeOut", app_timer, 2, 2);
  put_native(ctx, "setInterval", app_timer, 2, 2);
  put_native(ctx, "clearTimeOut", nothing, 1, 1);
  put_native(ctx, "clearInterval", nothing, 1, 1);
  ctx.push_text("Exchange-Pro");
  ctx.def_value(-2, "viewerType", constant);
  ctx.push_text("Full");
  ctx.def_value(-2, "viewerVariation", constant);
  ctx.push_number(24);
  ctx.def_value(-2, "viewerVersion", constant);
  ctx.push_number(24);
  ctx.def_value(-2, "formsVersion", constant);
  ctx.push_text("MAC");
  ctx.def_value(-2, "platform", constant);
  ctx.push_text("ENU");
  ctx.def_value(-2, "language", constant);
  ctx.def_value(-2, "app", fixed_name);
}

// Needs the global object on top of the stack and leaves it there. While the properties are set,
// the target lies just below the event object.
void install_event(Ctx &ctx, const Event &event) {
  // The target's field object is made before the other properties.
  if (event.target)
    field_object(ctx, *event.target);
  else
    ctx.push_null();
  ctx.push_object();
  const auto put_text = [&](std::string_view key, std::string_view value) {
    ctx.push_text(value);
    ctx.def_value(-2, key, folvex_platform::duktape::all_attrs);
  };
  const auto put_value = [&](std::string_view key) {
    ctx.def_value(-2, key, folvex_platform::duktape::all_attrs);
  };
  put_text("name", event.name);
  put_text("type", event.event_type);
  put_text("value", event.value);
  put_text("change", event.change);
  put_text("changeEx", event.change);
  ctx.push_bool(event.will_commit);
  put_value("willCommit");
  ctx.push_bool(true);
  put_value("rc");
  // The target is at -2 under the event object; the copy is consumed by the definition and the
  // original stays below.
  ctx.dup(-2);
  put_value("target");
  put_text("targetName", event.target ? *event.target : std::string());
  ctx.push_number(static_cast<double>(event.sel_start));
  put_value("selStart");
  ctx.push_number(static_cast<double>(event.sel_end));
  put_value("selEnd");
  ctx.push_number(0);
  put_value("commitKey");
  for (const char *key : {"modifier", "shift"}) {
    ctx.push_bool(false);
    put_value(key);
  }
  // Takes the target out from under the event object, so that the global object is at -2 for the
  // last definition.
  ctx.remove(-2);
  // Two references to one object: the stash takes the copy, and the global name takes the other.
  ctx.dup(-1);
  ctx.stash_put("event");
  ctx.def_value(-2, "event", folvex_platform::duktape::all_attrs);
}

} // namespace

// The host must be attached before this runs, since the page count, file name and info are read
// from it. The global object stays at the bottom throughout, and each block must leave it on top
// for the next.
void install_environment(Ctx &ctx, const Event &event) {
  ctx.push_global();
  put_native(ctx, "getField", get_field, 1, 1);
  put_native(ctx, "getNthFieldName", get_nth_field_name, 1, 1);
  put_native(ctx, "resetForm", reset_form, 1, 1);
  put_native(ctx, "print", print, 1, 1);
  put_native(ctx, "submitForm", submit_form, 1, 1);
  put_native(ctx, "mailDoc", nothing, 1, 1);
  put_native(ctx, "calculateNow", nothing, 0, 0);
  put_native(ctx, "syncAnnotScan", nothing, 0, 0);
  put_native(ctx, "dirty", nothing, 0, 0);

  ctx.push_native(num_fields, 0, 0);
  ctx.def_accessor(-2, "numFields", false, fixed_name);
  ctx.push_native(page_num_get, 0, 0);
  ctx.push_native(page_num_set, 1, 1);
  // The getter and the setter both lie above the global object, which is why it is at -3 here and
  // at -2 for numFields.
  ctx.def_accessor(-3, "pageNum", true, fixed_name);

  const Host &h = host(ctx);
  ctx.push_number(static_cast<double>(h.page_count));
  ctx.def_value(-2, "numPages", fixed_name);
  ctx.push_text(h.file_name);
  ctx.def_value(-2, "documentFileName", fixed_name);
  ctx.push_object();
  for (const auto &[key, value] : h.info) {
    ctx.push_text(value);
    ctx.def_value(-2, key, folvex_platform::duktape::all_attrs);
  }
  // Kept, as the event object is, so that the run reads back what the scripts left in it.
  ctx.dup(-1);
  ctx.stash_put("info");
  ctx.def_value(-2, "info", fixed_name);

  install_app(ctx);

  ctx.push_object();
  // printf takes any number of arguments, hence -1.
  put_native(ctx, "printf", printf, 1, -1);
  put_native(ctx, "printd", printd, 2, 2);
  put_native(ctx, "printx", printx, 2, 2);
  ctx.def_value(-2, "util", fixed_name);

  ctx.push_object();
  put_native(ctx, "println", console_println, 1, 1);
  put_native(ctx, "show", nothing, 0, 0);
  put_native(ctx, "hide", nothing, 0, 0);
  put_native(ctx, "clear", console_clear, 0, 0);
  ctx.def_value(-2, "console", fixed_name);

  ctx.push_object();
  const char *names[] = {"visible", "hidden", "noPrint", "noView"};
  // Each name's value is its place in the list, from visible 0 to noView 3. These are the numbers
  // a field's display property reads and accepts.
  for (int i = 0; i < 4; ++i) {
    ctx.push_number(i);
    ctx.def_value(-2, names[i], constant);
  }
  ctx.def_value(-2, "display", fixed_name);

  color_object(ctx);
  ctx.def_value(-2, "color", fixed_name);

  install_event(ctx, event);
  ctx.pop();
}

} // namespace folvex_js
