// Paragraphs in drawing order with the text of forms at the place of their "Do".
#include "page_text.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Dict;

// Reads a page's text lines in drawing order, going into a form at the point where its Do stands.
// reading_lines hands the content streams to walk one by one with a shared Carry, so that text
// state runs on from stream to stream. walk merges shows and Do calls by operator index, and enter
// calls walk again for a form's content. All shows end in the one joiner, whose lines
// reading_blocks groups into paragraphs.
struct ReadingWalk {
  detail::LineJoiner joiner;
  // A stack of the referenced forms open at this moment: enter pushes before walking a form and
  // pops after it.
  std::vector<folvex_cos::object::ObjRef> entered;
  const folvex_cos::document::Document& document;
  std::size_t next_run = 0;
  std::size_t forms = 0;
  bool continues = false;  // the previous show came from this walk, no form entered since
  std::size_t previous_object = 0;

  void walk(const std::vector<Op>& ops, const Dict& resources, Carry& carry, std::size_t run);
  void enter(const Dict& resources, const std::string& name, const Ts& state);
};

void ReadingWalk::walk(const std::vector<Op>& ops, const Dict& resources, Carry& carry,
                       std::size_t run) {
  const Dict fonts = detail::font_dict(document, resources);
  FontCache cache;
  std::vector<Shown> shows;
  std::vector<DoCall> calls;
  interpret(shows, document, ops, fonts, cache, carry, &calls);
  // Text object numbers are compared within one walk, so its first show must not continue a line
  // from an earlier one.
  continues = false;
  std::size_t next_call = 0;
  for (const Shown& s : shows) {
    // Both lists are taken in operator order: with shows at 3 and 9 and a Do at 5, the form's text
    // comes between the two shows.
    while (next_call < calls.size() && calls[next_call].op < s.op) {
      enter(resources, calls[next_call].name, calls[next_call].state);
      ++next_call;
    }
    const bool same_run = continues && s.text_object == previous_object;
    joiner.add(s, run, same_run);
    continues = true;
    previous_object = s.text_object;
  }
  for (; next_call < calls.size(); ++next_call)
    enter(resources, calls[next_call].name, calls[next_call].state);
}

void ReadingWalk::enter(const Dict& resources, const std::string& name, const Ts& state) {
  auto call = form_call(document, resources, name, state.ctm, entered, forms);
  // A Do that yields no form returns before continues is cleared, so an image between two shows
  // doesn't break their line.
  if (!call) return;
  continues = false;
  const auto ops = folvex_content::parse(call->content).ops;
  // The form starts from the state at its Do but in its own Carry, so its changes don't reach the
  // caller's state.
  Carry carry;
  carry.ts = state;
  carry.ts.ctm = call->matrix;
  const std::size_t run = next_run;
  if (next_run < SIZE_MAX) ++next_run;
  if (call->by_ref) entered.push_back(call->ref_id);
  walk(ops, call->resources, carry, run);
  if (call->by_ref) entered.pop_back();
  continues = false;
}

}  // namespace

std::expected<std::vector<TextBlock>, EditError> reading_blocks(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto lines = reading_lines(document, page);
  if (!lines) return std::unexpected(lines.error());
  return group_blocks(*lines);
}

std::expected<std::vector<TextLine>, EditError> reading_lines(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto record = page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  const Dict resources = detail::page_resources(document, record->dict).value_or(Dict{});
  const auto elements = content_streams(document, record->dict);
  // Form runs are numbered from the stream count on, so they can't equal a stream index: with two
  // streams the first form gets 2.
  ReadingWalk walk{{}, {}, document, elements.size(), 0, false, 0};
  Carry carry;
  for (std::size_t i = 0; i < elements.size(); ++i)
    walk.walk(folvex_content::parse(elements[i].bytes).ops, resources, carry, i);
  return std::move(walk.joiner).finish();
}

}  // namespace folvex_edit::text
