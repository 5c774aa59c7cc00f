// Refreshing a record after its parsed document changed: new file bytes, the summary (all of it
// or only the part a change can have altered), the derived lists, the display bytes and the
// render pool.
#include <algorithm>
#include <unordered_map>
#include <fmt/format.h>
#include <string_view>

#include "crash_guard.h"
#include "empty_owner_view.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/session.h"
#include "folvex/organize/info.h"
#include "page_appearances.h"
#include "refresh_order.h"
#include "refresh_pages.h"
#include "signatures.h"
#include "summary_rest.h"

namespace folvex_engine {

namespace {

using folvex_cos::bytes::SharedBuffer;
using folvex_render::inspect::DocInfo;
using folvex_render::inspect::FieldKind;

// The parsed document as file bytes: an update appended to the bytes it came from, or those
// bytes themselves when nothing changed.
folvex_cos::writer::WriteOptions refresh_options() {
  folvex_cos::writer::WriteOptions options;
  options.mod_date = std::nullopt; // only saving stamps the modification date
  options.id_seed = folvex_cos::writer::standard_id_seed;
  options.object_streams = true;
  return options;
}

std::expected<SharedBuffer, EditError> write_bytes(const folvex_cos::document::Document &doc) {
  if (doc.edits.empty() && !doc.security_changed && !doc.full_rewrite)
    return doc.bytes;
  auto written = folvex_cos::writer::write_incremental(doc, refresh_options());
  if (!written)
    return std::unexpected(EditError::write_failed(written.error().message()));
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
}

// NUL characters and then white space trimmed from both ends; empty counts as absent.
std::optional<std::string> trimmed_info(std::optional<std::string> text) {
  if (!text)
    return std::nullopt;
  std::string_view view = *text;
  const auto strip = [&view](auto &&drop) {
    while (!view.empty() && drop(view.front()))
      view.remove_prefix(1);
    while (!view.empty() && drop(view.back()))
      view.remove_suffix(1);
  };
  strip([](char c) { return c == '\0'; });
  strip([](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
  if (view.empty())
    return std::nullopt;
  return std::string(view);
}

// A summary field record's value text from the field's values.
std::optional<std::string> value_text(const FormField &field) {
  if (field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio)
    return field.values.empty() ? std::string("Off") : field.values.front();
  if (field.values.empty())
    return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < field.values.size(); ++i) {
    if (i)
      joined += ", ";
    joined += field.values[i];
  }
  return joined;
}

bool has_security(const folvex_cos::document::Document &doc) {
  return static_cast<bool>(doc.security_changed ? doc.new_security : doc.security);
}

// The display bytes after a change from `previous`: the earlier ones with an update of what the
// change touched when that serves, else formed anew from the document.
struct Display {
  SharedBuffer bytes;
  bool appended = false;
};
Display next_display(const Document &record,
                     const folvex_cos::document::Document &doc, const SharedBuffer &bytes,
                     const folvex_cos::document::Document *previous) {
  // Display bytes that are file bytes hold nothing generated to keep.
  if (previous && record.display_appended && record.display_bytes) {
    const std::optional<std::string> password =
        record.empty_owner_view ? std::nullopt : record.password;
    if (auto updated = detail::updated_display(record.display_bytes, password, *previous, doc))
      return {std::move(*updated), true};
  }
  SharedBuffer fresh = detail::for_interpreter(record.empty_owner_view, bytes);
  const bool appended = fresh != bytes;
  return {std::move(fresh), appended};
}

// What a refresh may take over instead of reading it again.
struct Reuse {
  bool same_pages = false;         // the pages' geometry is the record's
  std::optional<FieldList> listed; // the fields as the edit listed them
};

// A new summary taken into the record with the lists the neighbouring libraries give of the
// document (`listed`: the fields as the edit listed them, when it did). The user's layer choices
// survive for the layers that are still there.
void take_summary(Document &record, const Neighbours &seams,
                  const folvex_cos::document::Document &doc, DocInfo info,
                  folvex_render::inspect::KeptObjects kept, std::optional<FieldList> listed) {
  for (auto &layer : info.layers) {
    const auto old = std::find_if(record.info.layers.begin(), record.info.layers.end(),
                                  [&](const auto &l) { return l.id == layer.id; });
    if (old != record.info.layers.end())
      layer.visible = old->visible;
  }
  note_warnings(info.notes, record.warnings);
  auto fields = std::make_shared<const std::vector<FormField>>();
  std::shared_ptr<folvex_forms::ListingMemo> field_memo;
  if (!listed)
    listed = seams.fields_with_adopted(doc);
  if (listed) {
    fields = std::make_shared<const std::vector<FormField>>(std::move(listed->fields));
    field_memo = std::move(listed->memo);
  }
  record.marks = seams.marks_present(doc);
  record.added = seams.list_added(doc);
  record.links = seams.links(doc);
  record.info = std::move(info);
  record.summary_objects = std::move(kept);
  record.fields = std::move(fields);
  record.field_memo = std::move(field_memo);
}

// The failure of a summary that crashed.
EditError crashed_reading(const std::string &what) {
  return EditError::reopen_failed(
      folvex_render::OpenError::unreadable(
          fmt::format("reading it failed unexpectedly ({})", what))
          .message());
}

// An unseen session's refresh after an edit that leaves every page's geometry alone: the summary
// and lists read from the parsed document, its update kept apart from the file bytes. False when
// that does not serve, and the caller refreshes as usual; an error refuses the edit.
std::expected<bool, EditError> refresh_unjoined(Session &session, Document &record,
                                                const folvex_cos::document::Document *previous,
                                                std::optional<FieldList> &listed) {
  // Signatures are checked against the joined bytes; the interpreter's own view of an empty
  // owner password, generated appearances and XFA layouts are made from them.
  if (!session.unseen || !previous || !record.editor || record.empty_owner_view ||
      record.display_appended || record.xfa_report || !record.signatures->empty())
    return false;
  const auto &doc = record.editor->doc;
  if (doc.sections->empty() || doc.full_rewrite || doc.security_changed ||
      record.info.encrypted != has_security(doc) ||
      !detail::same_page_geometry(*previous, doc, record.info.pages.size()))
    return false;
  auto update = folvex_cos::writer::write_update(doc, refresh_options());
  if (!update)
    return std::unexpected(EditError::write_failed(update.error().message()));
  if (!*update)
    return false;
  const std::uint64_t file_size = doc.bytes->size() + (*update)->size();
  folvex_render::inspect::KeptObjects kept = record.summary_objects;
  auto guarded = crash_guard([&] {
    run_hook(OpenStep::Summarise);
    return folvex_render::inspect::inspect_parsed_same_pages(doc, record.info, file_size, &kept);
  });
  if (!guarded)
    return std::unexpected(crashed_reading(guarded.error()));
  if (!*guarded)
    return false;
  const Neighbours &seams = session.neighbours ? *session.neighbours : *unavailable_neighbours();
  take_summary(record, seams, doc, std::move(**guarded), std::move(kept), std::move(listed));
  record.unjoined = Document::Unjoined{
      doc.bytes, std::make_shared<const folvex_cos::bytes::Buffer>(std::move(**update))};
  return true;
}

std::expected<void, EditError> refresh_with(Session &session, Document &record,
                                            const folvex_cos::document::Document *previous,
                                            Reuse reuse) {
  detail::settle(record, true);
  if (!record.editor)
    return {};
  const auto &neighbours = session.neighbours;
  const Neighbours &seams = neighbours ? *neighbours : *unavailable_neighbours();
  const auto &doc = record.editor->doc;

  if (record.xfa_report)
    if (auto layout = seams.existing_layout(doc))
      record.xfa_report = std::move(*layout);

  if (auto unjoined = refresh_unjoined(session, record, previous, reuse.listed); !unjoined)
    return std::unexpected(unjoined.error());
  else if (*unjoined)
    return {};

  auto bytes = write_bytes(doc);
  if (!bytes)
    return std::unexpected(bytes.error());
  // Bytes that are the parsed document's file with its changes appended read as the parsed
  // document does, whose objects are mostly parsed already: its structure is read from it.
  const bool appended = !doc.sections->empty() && !doc.full_rewrite && !doc.security_changed &&
                        !record.empty_owner_view;
  folvex_render::inspect::KeptObjects kept = record.summary_objects;
  if (!appended)
    kept = nullptr;
  // The new bytes may be as hostile as any file: a crash reading them is a failed reopening.
  auto guarded = crash_guard([&] {
    run_hook(OpenStep::Summarise);
    if (appended && reuse.same_pages)
      return folvex_render::inspect::inspect_update_same_pages(*bytes, record.password, doc,
                                                               record.info, &kept);
    if (appended)
      return folvex_render::inspect::inspect_update(*bytes, record.password, doc, &kept);
    return folvex_render::inspect::inspect(detail::for_interpreter(record.empty_owner_view, *bytes),
                                           record.password);
  });
  if (!guarded)
    return std::unexpected(crashed_reading(guarded.error()));
  auto &summary = *guarded;
  if (!summary)
    return std::unexpected(EditError::reopen_failed(summary.error().message()));
  take_summary(record, seams, doc, std::move(*summary), std::move(kept), std::move(reuse.listed));
  record.signatures =
      detail::list_signatures(doc, *bytes, record.trust, record.digests, record.field_memo);
  Display display = next_display(record, doc, *bytes, previous);
  record.render.page_updates = detail::page_appearances(neighbours, doc);
  record.display_bytes = std::move(display.bytes);
  record.display_appended = display.appended;
  // The old pool withdraws its requests and lets its workers stop on their own.
  record.pool = make_pool(record.display_bytes, record.render);
  record.bytes = std::move(*bytes);
  record.unjoined.reset();
  return {};
}

} // namespace

std::expected<void, EditError> Session::refresh(Document &record,
                                                const folvex_cos::document::Document *previous) {
  return refresh_with(*this, record, previous, {});
}

std::expected<void, EditError>
Session::refresh_field_tree(Document &record, const folvex_cos::document::Document *previous,
                            std::optional<FieldList> listed) {
  return refresh_with(*this, record, previous, Reuse{true, std::move(listed)});
}

std::expected<void, EditError>
Session::refresh_scoped(Document &record, Scope scope,
                        const folvex_cos::document::Document *previous,
                        std::optional<FieldList> listed) {
  detail::settle(record, true);
  if (scope == Scope::All)
    return refresh(record, previous);
  if (scope == Scope::FieldTree)
    return refresh_field_tree(record, previous, std::move(listed));
  if (!record.editor)
    return {};
  if (auto unjoined = refresh_unjoined(*this, record, previous, listed); !unjoined)
    return std::unexpected(unjoined.error());
  else if (*unjoined)
    return {};
  const Neighbours &seams = neighbours ? *neighbours : *unavailable_neighbours();
  const auto &doc = record.editor->doc;
  // A change of the encryption alters everything the summary says.
  if (record.info.encrypted != has_security(doc))
    return refresh(record);

  // Turned pages: their records are made again from the new rotation, when nothing else of the
  // pages changed. Pages put in another order: the records move with their pages, when the order
  // is all that changed and every record's new place can be told. Otherwise the whole document
  // is summarised again.
  std::optional<std::vector<std::pair<std::size_t, folvex_render::inspect::PageInfo>>> turned;
  std::optional<std::vector<std::size_t>> reorder;
  if (scope == Scope::Pages) {
    // A document written whole (its index rebuilt, say) may read differently in every part.
    // The two are compared by their edits, which say what changed only over the same file: a
    // save between them (undo back over it) moves the changes into the file.
    const bool appended = !doc.sections->empty() && !doc.full_rewrite && !doc.security_changed &&
                          previous && previous->bytes == doc.bytes;
    if (previous && appended)
      turned = detail::turned_pages(*previous, doc, record.info.pages);
    if (!turned && previous && appended && !record.xfa_report)
      reorder = detail::reordered_pages(*previous, doc, record.info.pages.size());
    if (!turned && !reorder)
      return refresh(record, previous);
  }

  // Without the library that lists them, comments and fields are read by a full refresh.
  std::optional<FieldList> list;
  std::optional<std::vector<folvex_render::inspect::Annotation>> comments;
  if (scope == Scope::Fields && listed) {
    list = std::move(listed);
  } else if (scope == Scope::Comments || scope == Scope::Fields) {
    list = seams.fields_with_adopted(doc);
    if (!list)
      return refresh(record);
    if (scope == Scope::Comments) {
      comments = seams.comment_summaries(doc);
      if (!comments)
        return refresh(record);
    }
  }

  auto bytes = write_bytes(doc);
  if (!bytes)
    return std::unexpected(bytes.error());

  const auto revalidate = [&]() -> std::shared_ptr<const std::vector<SignatureInfo>> {
    if (record.signatures->empty())
      return record.signatures;
    return detail::list_signatures(doc, *bytes, record.trust, record.digests, record.field_memo);
  };

  if (scope == Scope::Info) {
    auto &info = record.info;
    info.title = trimmed_info(folvex_organize::info(doc, "Title"));
    info.author = trimmed_info(folvex_organize::info(doc, "Author"));
    info.subject = trimmed_info(folvex_organize::info(doc, "Subject"));
    info.keywords = trimmed_info(folvex_organize::info(doc, "Keywords"));
    info.creator = trimmed_info(folvex_organize::info(doc, "Creator"));
    info.producer = trimmed_info(folvex_organize::info(doc, "Producer"));
    info.file_size = (*bytes)->size();
    record.signatures = revalidate();
    // Document information does not change what the pages show: display bytes and pool stay.
    record.bytes = std::move(*bytes);
    record.unjoined.reset();
    return {};
  }

  if (scope == Scope::Pages) {
    if (turned) {
      for (auto &[index, page] : *turned)
        record.info.pages[index] = std::move(page);
    } else {
      // Checked before anything of the record changes.
      if (!detail::reorder_records(record.info, record.links, *reorder))
        return refresh(record, previous);
      // The lists the neighbouring libraries give may follow the page order.
      record.marks = seams.marks_present(doc);
      record.added = seams.list_added(doc);
      auto fields = std::make_shared<const std::vector<FormField>>();
      std::shared_ptr<folvex_forms::ListingMemo> field_memo;
      if (auto list = seams.fields_with_adopted(doc)) {
        fields = std::make_shared<const std::vector<FormField>>(std::move(list->fields));
        field_memo = std::move(list->memo);
      }
      record.fields = std::move(fields);
      record.field_memo = std::move(field_memo);
    }
    // What the pages show changed; nothing else the summary or the lists hold did.
    record.info.file_size = (*bytes)->size();
    record.signatures = revalidate();
    Display display = next_display(record, doc, *bytes, previous);
    record.display_bytes = std::move(display.bytes);
    record.display_appended = display.appended;
    record.render.page_updates = detail::page_appearances(neighbours, doc);
    record.pool = make_pool(record.display_bytes, record.render);
    record.bytes = std::move(*bytes);
    record.unjoined.reset();
    return {};
  }

  if (scope == Scope::Fields) {
    // The first field of each name, looked up by name: forms of many thousand fields would
    // otherwise compare every summary field with every listed one.
    std::unordered_map<std::string_view, const FormField *> by_name;
    by_name.reserve(list->fields.size());
    for (const auto &f : list->fields)
      by_name.emplace(f.full_name, &f);
    for (auto &summary_field : record.info.fields)
      if (const auto field = by_name.find(summary_field.name); field != by_name.end())
        summary_field.value = value_text(*field->second);
  } else {
    for (auto &comment : *comments)
      if (comment.modified)
        comment.modified = folvex_render::inspect::pretty_date(*comment.modified);
    record.info.annotations = std::move(*comments);
  }
  record.info.file_size = (*bytes)->size();
  record.fields = std::make_shared<const std::vector<FormField>>(std::move(list->fields));
  record.field_memo = std::move(list->memo);
  record.signatures = revalidate();
  record.display_bytes = detail::for_interpreter(record.empty_owner_view, *bytes);
  record.display_appended = record.display_bytes != *bytes;
  record.render.page_updates = detail::page_appearances(neighbours, doc);
  record.pool = make_pool(record.display_bytes, record.render);
  record.bytes = std::move(*bytes);
  record.unjoined.reset();
  return {};
}

} // namespace folvex_engine
