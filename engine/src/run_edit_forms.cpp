// Form edits: filling a field, clearing the form, adding, changing,
// duplicating and deleting fields and setting a button's picture through the form library, and
// importing a form data file through the data exchange.
#include <fmt/format.h>

#include "field_list.h"
#include "folvex/forms/author.h"
#include "folvex/forms/write.h"
#include "folvex/xfdf/xfdf.h"
#include "folvex/engine/embed_image.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

// Handles one edit type per branch, each ending in a return. Beyond success or failure, results
// travel through the context: filling and adding set ctx.fields, and importing adds alerts and
// notes.
std::expected<void, EditError> forms(folvex_cos::document::Document &doc, const Edit &edit,
                                     EditCtx &ctx) {
  // Returns a std::unexpected, not a full result, so a branch can return it directly as the
  // function's failure.
  const auto form_error = [](const folvex_forms::FormError &e) {
    return std::unexpected(EditError::of(EditError::Kind::Form, e.message()));
  };
  if (const auto *button = std::get_if<edits::SetButtonImage>(&edit.value)) {
    // Missing bytes are passed to embed_image as an empty buffer.
    static const folvex_cos::bytes::Buffer none;
    auto embedded = embed_image(doc, button->name, button->bytes ? *button->bytes : none);
    if (!embedded)
      return std::unexpected(embedded.error());
    // The icon is scaled by the picture's pixel size; anything unreadable counts as 1.
    const auto image = doc.get(embedded->ref.num);
    const auto *d = image->dict_or_stream_dict();
    // Only an integer from 1 to UINT32_MAX is accepted: 640 stays 640, while 0, a negative number,
    // a non-integer or a missing entry gives 1. The upper limit is tested before the cast, which
    // would otherwise wrap 4294967296 to 0.
    const auto side = [&](std::string_view key) -> std::uint32_t {
      const auto *v = d ? d->get(key) : nullptr;
      const auto n = v && v->kind() == folvex_cos::object::Object::Kind::Integer ? v->as_int()
                                                                                  : std::nullopt;
      return n && *n >= 1 && *n <= UINT32_MAX ? static_cast<std::uint32_t>(*n) : 1;
    };
    if (auto done = folvex_forms::author::set_button_icon(doc, button->name, embedded->ref,
                                                          side("Width"), side("Height"));
        !done)
      return form_error(done.error());
    return {};
  }
  if (const auto *fill = std::get_if<edits::FillField>(&edit.value)) {
    // Takes the place of the context's scripts when it has none, so the library always gets a
    // valid reference. It is declared in the branch's scope because hook may refer to it until the
    // call is over.
    folvex_forms::scripting::NoScripts none;
    folvex_forms::scripting::Scripts &hook = ctx.scripts ? *ctx.scripts : none;
    auto listed = folvex_forms::set_value_listing(doc, fill->name, fill->value, hook);
    if (!listed)
      return form_error(listed.error());
    // Reached only after a successful fill, so a failed one leaves ctx.fields as it was.
    ctx.fields = detail::field_list(std::move(*listed));
    return {};
  }
  if (const auto *clear = std::get_if<edits::ClearForm>(&edit.value)) {
    if (auto done = folvex_forms::reset(doc, clear->names); !done)
      return form_error(done.error());
    return {};
  }
  namespace author = folvex_forms::author;
  if (const auto *add = std::get_if<edits::AddField>(&edit.value)) {
    // The memo is handed over by move, so ctx.field_memo must be treated as spent afterwards, even
    // if adding fails. The memo that comes back goes into ctx.fields, not into field_memo.
    auto made = author::add_field_memo(doc, add->page, add->rect, add->field, add->name,
                                       std::move(ctx.field_memo));
    if (!made)
      return form_error(made.error());
    ctx.fields = detail::field_list(std::move(made->memo));
    return {};
  }
  if (const auto *change = std::get_if<edits::ChangeFieldProperties>(&edit.value)) {
    // Used when the edit carries no properties, so set_props still gets a valid, default-built
    // object.
    const author::FieldProps none;
    const auto &props = change->props ? *change->props : none;
    if (auto done = author::set_props(doc, change->name, props); !done)
      return form_error(done.error());
    return {};
  }
  if (const auto *copy = std::get_if<edits::DuplicateField>(&edit.value)) {
    auto added = author::duplicate_field(doc, copy->name, copy->pages);
    if (!added)
      return form_error(added.error());
    // Zero copies is reported as a failure, so an edit that duplicated nothing does not pass as
    // done.
    if (*added == 0)
      return std::unexpected(EditError::of(
          EditError::Kind::Form, fmt::format("{} is already on those pages", copy->name)));
    return {};
  }
  if (const auto *gone = std::get_if<edits::DeleteField>(&edit.value)) {
    if (auto done = author::delete_field(doc, gone->name); !done)
      return form_error(done.error());
    return {};
  }
  if (const auto *import = std::get_if<edits::ImportData>(&edit.value)) {
    // The span borrows the edit's bytes; a null buffer becomes an empty span, and the import
    // decides what to make of it.
    const std::span<const std::uint8_t> bytes =
        import->bytes ? std::span<const std::uint8_t>(*import->bytes)
                      : std::span<const std::uint8_t>();
    auto report = folvex_xfdf::import(doc, bytes);
    if (!report)
      return std::unexpected(EditError::of(EditError::Kind::Data, report.error().message()));
    // Values left out while others went in are named after the edit, as the toast an edit's
    // own messages become; why each was left out goes to the log.
    if (!report->left_out.empty()) {
      // The import still succeeds when values are left out. With fields A and B left out of
      // data.xfdf there are two notes, one per reason, and a single alert: "Imported data.xfdf; 2
      // values not applied: A, B".
      std::string names;
      for (const auto &left : report->left_out) {
        // The separator is added only once there is a name before it, so the list never starts
        // with a comma.
        names += (names.empty() ? "" : ", ") + left.name;
        ctx.output.notes.push_back(fmt::format("{}: not applied: {}", import->name, left.why));
      }
      const std::size_t n = report->left_out.size();
      ctx.output.alerts.push_back(fmt::format("Imported {}; {} not applied: {}", import->name,
                                              n == 1 ? std::string("1 value")
                                                     : fmt::format("{} values", n),
                                              names));
    }
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
