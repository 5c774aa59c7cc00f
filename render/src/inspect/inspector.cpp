// The summariser's core: the page index, the reading operations every pass shares, and the order
// in which a summary is filled.
#include "inspect/inspector.h"

#include <algorithm>
#include <exception>

#include "folvex/cos/object.h"
#include "folvex/cos/utf8.h"
#include "inspect/inspect_passes.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

namespace utf8 = folvex_cos::utf8;

// Thrown where a stop is seen, caught by `fill`: the steps keep no state a stop must undo.
struct StopRequested {};

void stop_point(const std::stop_token &stop) {
  if (stop.stop_requested())
    throw StopRequested{};
}

bool trimmed_away(char32_t c) { return c == 0 || utf8::is_white_space(c); }

// An element that is not a number counts as 0, so it does not discard the other three sides in
// rect4.
float value_or_zero(const st::Object &object) {
  if (auto i = object.as_integer())
    return static_cast<float>(*i);
  if (auto r = object.as_real())
    return *r;
  return 0.0f;
}

// min and max that ignore a NaN operand when the other is a number.
float min_of(float a, float b) { return std::fmin(a, b); }
float max_of(float a, float b) { return std::fmax(a, b); }

} // namespace

std::string lossy_utf8(std::string_view bytes) { return utf8::lossy(bytes); }

std::string_view trim_text(std::string_view text) {
  // Ends are trimmed of NUL and white space together: a value of spaces and NULs in any order is
  // empty, not a string of NULs.
  while (!text.empty()) {
    const auto [c, length, well_formed] = utf8::decode_at(text, 0);
    if (!trimmed_away(c))
      break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Steps back over continuation bytes, three at most since a UTF-8 character has up to four
    // bytes. For a text ending in E3 80 80, `start` stops at E3.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const auto [c, length, well_formed] = utf8::decode_at(text, start);
    // A character that does not reach exactly to the end means the last bytes are malformed; they
    // are kept and trimming stops.
    if (start + length != text.size() || !trimmed_away(c))
      break;
    text.remove_suffix(length);
  }
  return text;
}

// The corners may come in any order: [100 200 50 20] gives {50, 20, 100, 200}. Anything but an
// array of four elements gives an empty rectangle at the origin.
Rect4 rect4(const st::Object &object) {
  const st::Array *items = object.as_array();
  if (!items || items->size() != 4)
    return {0, 0, 0, 0};
  const float a = value_or_zero((*items)[0]), b = value_or_zero((*items)[1]);
  const float c = value_or_zero((*items)[2]), d = value_or_zero((*items)[3]);
  return {min_of(a, c), min_of(b, d), max_of(a, c), max_of(b, d)};
}

Inspector::Inspector(const st::Structure &s, std::stop_token stop_token)
    : structure(s), stop(std::move(stop_token)) {
  const st::PageMap pages = structure.get_pages();
  // This counts page entries, whereas page_index may hold fewer because a page listed twice has
  // one id. page_of needs the entry count as its limit for integers.
  page_count_ = pages.size();
  for (const auto &[number, id] : pages) {
    // Page numbers start at 1, so a 0 would wrap round to a huge index.
    if (number == 0)
      continue;
    page_index[id] = number - 1; // ascending: a page listed twice keeps its later index
  }
  // The page index is complete by now, so a document without a readable catalog or "Dests" tree
  // can still resolve page references; it merely has no named destinations.
  auto catalog = structure.catalog();
  if (!catalog)
    return;
  const st::Object *names = (*catalog)->find("Names");
  const st::Dictionary *names_dict = names ? resolve(*names).as_dictionary() : nullptr;
  if (!names_dict)
    return;
  const st::Object *dests = names_dict->find("Dests");
  const st::Dictionary *dests_dict = dests ? resolve(*dests).as_dictionary() : nullptr;
  if (!dests_dict)
    return;
  NodeSet visited;
  name_tree_raw(structure, *dests_dict, visited, 0, named_dests);
}

// This is also where long passes notice a stop, since they come through here for nearly every
// value. When following fails, the object itself is returned, and an unfollowed reference then
// fails the caller's type test like any wrong type. The result may refer to the argument, so the
// argument must outlive it.
const st::Object &Inspector::resolve(const st::Object &object) const {
  stop_point(stop);
  auto followed = structure.dereference(object);
  if (!followed || !followed->object)
    return object;
  return *followed->object;
}

// Unlike resolve(...).as_dictionary(), this also accepts a stream and gives its dictionary.
const st::Dictionary *Inspector::dict(const st::Object &object) const {
  return resolve(object).dict_or_stream_dict();
}

std::optional<std::string> Inspector::name(const st::Dictionary &d, std::string_view key) const {
  const st::Object *entry = d.find(key);
  if (!entry)
    return std::nullopt;
  auto name = resolve(*entry).as_name();
  if (!name)
    return std::nullopt;
  return lossy_utf8(*name);
}

// Names are accepted as well as strings. A value that is blank after trimming counts as missing,
// so a caller's value_or fallback applies to it: a layer named with spaces alone is shown as
// "Layer".
std::optional<std::string> Inspector::text(const st::Dictionary &d, std::string_view key) const {
  const st::Object *entry = d.find(key);
  if (!entry)
    return std::nullopt;
  const st::Object &value = resolve(*entry);
  std::string decoded;
  if (auto name = value.as_name()) {
    decoded = lossy_utf8(*name);
  } else if (const st::String *s = value.as_string()) {
    decoded = folvex_cos::object::PdfString::text_of(s->bytes);
  } else {
    return std::nullopt;
  }
  const std::string_view trimmed = trim_text(decoded);
  if (trimmed.empty())
    return std::nullopt;
  // Trimmed in place: the decoded text is ours to keep.
  const auto from = static_cast<std::size_t>(trimmed.data() - decoded.data());
  // The tail is cut before the front so that `from` still fits. For "  ab " `from` is 2 and the
  // trimmed size 2: the resize to 4 leaves "  ab", and the erase leaves "ab".
  decoded.resize(from + trimmed.size());
  decoded.erase(0, from);
  return decoded;
}

// References are looked up by id, while integers are taken as zero-based indexes: a document of 10
// pages accepts 0 to 9.
std::optional<std::uint64_t> Inspector::page_of(const st::Object &object) const {
  if (auto id = object.as_reference()) {
    auto hit = page_index.find(*id);
    if (hit == page_index.end())
      return std::nullopt;
    return hit->second;
  }
  // An integer page beyond the document would be used as an index into its pages: no page.
  if (auto i = object.as_integer()) {
    if (*i >= 0 && static_cast<std::uint64_t>(*i) < page_count_)
      return static_cast<std::uint64_t>(*i);
  }
  return std::nullopt;
}

// Exceptions from the steps become an outcome here. Whatever they had written stays in `summary`,
// so a stopped or failed run leaves it partly filled.
FillOutcome Inspector::fill(DocInfo &summary) const {
  try {
    fill_steps(summary);
  } catch (const StopRequested &) {
    return {FillOutcome::Kind::Stopped, {}};
  } catch (const std::exception &e) {
    std::string what = e.what() ? e.what() : "";
    return {FillOutcome::Kind::Crash, what.empty() ? "unknown panic" : what};
  } catch (...) {
    return {FillOutcome::Kind::Crash, "unknown panic"};
  }
  return {};
}

void Inspector::fill_steps(DocInfo &summary) const {
  summary.encrypted = structure.encrypted();

  // Read ahead of the catalog, so title, author and the rest are present even when the catalog
  // cannot be read and the function returns early.
  if (const st::Object *info = structure.trailer().find("Info")) {
    if (const st::Dictionary *d = resolve(*info).as_dictionary()) {
      summary.title = text(*d, "Title");
      summary.author = text(*d, "Author");
      summary.subject = text(*d, "Subject");
      summary.keywords = text(*d, "Keywords");
      summary.creator = text(*d, "Creator");
      summary.producer = text(*d, "Producer");
    }
  }

  auto found = structure.catalog();
  if (!found)
    return;
  const st::Dictionary &catalog = **found;

  if (const st::Object *mark_info = catalog.find("MarkInfo")) {
    if (const st::Dictionary *d = resolve(*mark_info).as_dictionary()) {
      const st::Object *marked = d->find("Marked");
      summary.tagged = marked && marked->as_bool() == std::optional<bool>(true);
    }
  }

  page_labels(catalog, summary);
  read_outline(*this, catalog, summary);
  stop_point(stop);
  // The widgets found here are an input of read_fields, which fixes the order of the two passes.
  const auto widgets = read_annotations(*this, summary);
  stop_point(stop);
  read_fields(*this, catalog, widgets, summary);
  stop_point(stop);
  // Script findings are only ever added: the flag is raised here and never cleared, so what
  // read_annotations found is kept.
  if (std::ranges::any_of(summary.fields, &Field::has_actions))
    summary.has_scripts = true;

  // Has to run after read_fields, because it asks whether any ordinary fields were found. A form
  // with both XFA and ordinary fields is reported as XFA only when "NeedsRendering" is true; one
  // without ordinary fields is reported whatever that entry says.
  if (const st::Object *form = catalog.find("AcroForm")) {
    if (const st::Dictionary *d = resolve(*form).as_dictionary(); d && d->contains("XFA")) {
      const st::Object *needs = catalog.find("NeedsRendering");
      const bool dynamic = needs && needs->as_bool() == std::optional<bool>(true);
      summary.xfa = dynamic || summary.fields.empty();
    }
  }

  read_layers(*this, catalog, summary);
  stop_point(stop);
  read_fonts(*this, summary);
  stop_point(stop);

  if (const st::Object *names = catalog.find("Names")) {
    if (const st::Dictionary *d = resolve(*names).as_dictionary()) {
      if (const st::Object *files = d->find("EmbeddedFiles")) {
        if (const st::Dictionary *tree = resolve(*files).as_dictionary()) {
          read_embedded_files(*this, *tree, summary);
        }
      }
      // The presence of the "JavaScript" name tree is enough; its entries are not read.
      if (d->contains("JavaScript"))
        summary.has_scripts = true;
    }
  }
}

} // namespace folvex_render::inspect
