// Combining documents file by file (Combiner) or by interleaved page groups (combine_grouped).
#include "folvex/organize/combine.h"

#include "folvex/organize/dedupe.h"
#include "folvex/organize/import.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize::import {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::ObjRef;

// Without indices this lists every page; with them it keeps the caller's order and repeats. All
// are checked against the page count first, so a bad one fails before anything is imported.
std::expected<std::vector<std::size_t>, OrganizeError>
chosen_pages(const Document &source, const std::optional<std::span<const std::size_t>> &indices) {
  const auto count = page_count(source);
  if (!count)
    return std::unexpected(count.error());
  std::vector<std::size_t> pages;
  if (indices) {
    for (const std::size_t index : *indices) {
      if (index >= *count)
        return std::unexpected(OrganizeError::no_such_page(index));
    }
    pages.assign(indices->begin(), indices->end());
  } else {
    for (std::size_t i = 0; i < *count; ++i)
      pages.push_back(i);
  }
  return pages;
}

// Every object of the document takes part in merging, none from outside.
void merge_identical(Document &document) {
  // The list is taken when this runs, so only objects already in the document take part; what
  // close_combination adds afterwards does not.
  std::vector<ObjRef> all;
  for (const std::uint32_t num : document.object_numbers())
    all.push_back(ObjRef{num, document.generation(num)});
  dedupe::dedupe_resources(document, all, false);
}

// Imports the pages at the end; the mark, attachments and identification of the source.
struct Contribution {
  // The new pages stand in the order they were asked for, which combine_grouped relies on when it
  // picks them out by offset.
  std::vector<ObjRef> pages;
  RefMap object_map;
};

std::expected<Contribution, OrganizeError>
contribute(Document &document, const Document &source, std::string title,
           std::span<const std::size_t> pages, std::vector<Mark> &marks,
           std::vector<Attachment> &attachments) {
  // The current page count serves as the insert position, which puts the pages after everything
  // added before.
  const auto count = page_count(document);
  if (!count)
    return std::unexpected(count.error());
  auto imported = import_pages_mapped(document, source, pages, *count);
  if (!imported)
    return std::unexpected(imported.error());
  // A source that gives no page gets no mark, since there would be no first page to point at, but
  // its attachments are still collected below.
  if (!imported->pages.empty())
    marks.push_back(
        Mark{std::move(title), source_outline(source, imported->page_map), imported->pages.front()});
  collect_attachments(document, source, attachments);
  return Contribution{std::move(imported->pages), std::move(imported->object_map)};
}

// Writes what only the end of a combination writes.
std::expected<void, OrganizeError> close_combination(Document &document,
                                                     const std::optional<Standard> &standard,
                                                     bool same, RefMap objects,
                                                     std::span<const Mark> marks,
                                                     std::span<const Attachment> attachments) {
  // The identification is written only when every source agreed on it. It comes before the merging
  // so that the objects it adds are compared with the rest too.
  if (standard && same) {
    const Document *kept = standard->document ? &*standard->document : nullptr;
    if (auto carried = pdfx::carry(document, kept, standard->print, std::move(objects)); !carried)
      return carried;
  }
  merge_identical(document);
  if (auto outline = add_outline(document, marks); !outline)
    return outline;
  return set_attachments(document, attachments);
}

// The first source sets the standard and later ones are compared with it; once one differs, same
// stays false. The object map is moved out only for that first source, because carry needs the map
// that belongs to the document kept here.
void note_standard(const Document &source, RefMap &objects, std::optional<Standard> &standard,
                   RefMap &standard_objects, bool &same) {
  pdfx::PrintStandard print = pdfx::PrintStandard::of(source);
  if (!standard) {
    std::optional<Document> kept;
    // The caller's source may be gone by the time the combination is closed, so a copy is kept,
    // but only when there are output intents to take from it.
    if (print.output_intents)
      kept = source.clone();
    standard = Standard{std::move(print), std::move(kept)};
    standard_objects = std::move(objects);
  } else if (!standard->print.same_as(print)) {
    same = false;
  }
}

} // namespace

Combiner::Combiner() : document(Document::new_empty()) {}

// Call once per source, in the order the pages should appear. A bad index is reported before the
// document, the marks or the attachments are touched.
std::expected<void, OrganizeError> Combiner::add(const Document &source, std::string title,
                                                 std::optional<std::span<const std::size_t>> indices) {
  auto pages = chosen_pages(source, indices);
  if (!pages)
    return std::unexpected(pages.error());
  auto contribution = contribute(document, source, std::move(title), *pages, marks, attachments);
  if (!contribution)
    return std::unexpected(contribution.error());
  note_standard(source, contribution->object_map, standard, standard_objects, same_standard);
  return {};
}

// Moves the document and the object map out, so the Combiner is used up afterwards; hence the call
// on an rvalue.
std::expected<Document, OrganizeError> Combiner::finish() && {
  if (auto closed = close_combination(document, standard, same_standard,
                                      std::move(standard_objects), marks, attachments);
      !closed)
    return std::unexpected(closed.error());
  return std::move(document);
}

// Groups with the same key are gathered into one file, each file is imported once, and the pages
// are then put back in group order. For A pages 0 and 1, B page 0, A page 2, the files hold A {0,
// 1, 2} and B {0}, the parts are (0, 0, 2), (1, 0, 1) and (0, 2, 1), and the result reads A0, A1,
// B0, A2.
std::expected<Document, OrganizeError> combine_grouped(std::span<const Group> groups) {
  struct File {
    std::size_t key;
    std::vector<std::size_t> pages;
    std::string title;
    // Points into the caller's groups, which must stay alive during the call.
    const Document *document;
  };
  struct Part {
    std::size_t file, offset, count;
  };
  std::vector<File> files;
  std::vector<Part> parts;
  for (const Group &group : groups) {
    std::size_t at = 0;
    // The first group with a key supplies the title and the document; later ones with that key add
    // only pages, which are checked against that first document.
    while (at < files.size() && files[at].key != group.key)
      ++at;
    if (at == files.size())
      files.push_back(File{group.key, {}, group.title, &group.document});
    std::optional<std::span<const std::size_t>> indices;
    if (group.pages)
      indices = std::span<const std::size_t>(*group.pages);
    auto pages = chosen_pages(*files[at].document, indices);
    if (!pages)
      return std::unexpected(pages.error());
    // The offset is the number of pages gathered so far, so it has to be noted before the insert
    // below.
    parts.push_back(Part{at, files[at].pages.size(), pages->size()});
    files[at].pages.insert(files[at].pages.end(), pages->begin(), pages->end());
  }
  Document document = Document::new_empty();
  std::vector<Mark> marks;
  std::vector<Attachment> attachments;
  std::optional<Standard> standard;
  RefMap standard_objects;
  bool same = true;
  std::vector<std::vector<ObjRef>> new_pages;
  // One contribution per file means one mark and one round of attachments, however many groups the
  // file was split into.
  for (const File &file : files) {
    auto contribution =
        contribute(document, *file.document, file.title, file.pages, marks, attachments);
    if (!contribution)
      return std::unexpected(contribution.error());
    new_pages.push_back(std::move(contribution->pages));
    note_standard(*file.document, contribution->object_map, standard, standard_objects, same);
  }
  // So far the pages stand file by file; this list interleaves them. The inherited entries are
  // left empty, so rebuild has nothing to push down into the pages.
  PageList order;
  for (const Part &part : parts) {
    for (std::size_t i = 0; i < part.count; ++i)
      order.push_back(PageEntry{new_pages[part.file][part.offset + i], {}});
  }
  // Reordering doesn't disturb the marks, which hold page references and not positions.
  if (auto rebuilt = rebuild(document, order); !rebuilt)
    return std::unexpected(rebuilt.error());
  if (auto closed = close_combination(document, standard, same, std::move(standard_objects), marks,
                                      attachments);
      !closed)
    return std::unexpected(closed.error());
  return document;
}

} // namespace folvex_organize::import
