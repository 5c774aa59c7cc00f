// Storing a page's object updates in the interpreter's document: added objects get numbers of
// the document's own first, then every update is parsed, its references to added objects
// renumbered, and stored in place of the object of that number.
#include "page_updates.h"

#include <map>
#include <vector>

namespace folvex_platform::mupdf::detail {

namespace {

constexpr int max_depth = 64;  // generated dictionaries are shallow; deeper is not ours
// Numbers the index is kept ahead of the cross-reference length (4 bytes each).
constexpr int index_margin = 4096;

using Renumbering = std::map<std::uint32_t, int>;

// A copy of `obj` with references to added objects pointing at their new numbers, and references
// to numbers this document does not have made null, as a reference to a missing object reads.
// The interpreter must never meet the latter: some of its look-ups record a number past the end
// of its own index without checking it (a stray write into the heap).
pdf_obj* renumbered(fz_context* ctx, pdf_document* pdf, pdf_obj* obj, const Renumbering& numbers,
                    int depth) {
  if (depth > max_depth) return pdf_keep_obj(ctx, obj);
  if (pdf_is_indirect(ctx, obj)) {
    const int num = pdf_to_num(ctx, obj);
    const auto found = numbers.find(static_cast<std::uint32_t>(num));
    if (found != numbers.end()) return pdf_new_indirect(ctx, pdf, found->second, 0);
    if (num <= 0 || num >= pdf_xref_len(ctx, pdf)) return PDF_NULL;
    return pdf_keep_obj(ctx, obj);
  }
  if (pdf_is_array(ctx, obj)) {
    const int n = pdf_array_len(ctx, obj);
    for (int i = 0; i < n; ++i)
      pdf_array_put_drop(ctx, obj, i,
                         renumbered(ctx, pdf, pdf_array_get(ctx, obj, i), numbers, depth + 1));
  } else if (pdf_is_dict(ctx, obj)) {
    const int n = pdf_dict_len(ctx, obj);
    for (int i = 0; i < n; ++i)
      pdf_dict_put_drop(ctx, obj, pdf_dict_get_key(ctx, obj, i),
                        renumbered(ctx, pdf, pdf_dict_get_val(ctx, obj, i), numbers, depth + 1));
  }
  return pdf_keep_obj(ctx, obj);
}

pdf_obj* parse_dict(fz_context* ctx, pdf_document* pdf, const std::string& text) {
  fz_stream* volatile stm = nullptr;
  pdf_obj* volatile obj = nullptr;
  pdf_lexbuf lexbuf;
  pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    obj = pdf_parse_stm_obj(ctx, pdf, stm, &lexbuf);
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stm);
    pdf_lexbuf_fin(ctx, &lexbuf);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return obj;
}

void store(fz_context* ctx, pdf_document* pdf, const ObjectUpdate& update, int num,
           const Renumbering& numbers) {
  pdf_obj* volatile parsed = nullptr;
  pdf_obj* volatile obj = nullptr;
  pdf_obj* volatile ref = nullptr;
  fz_buffer* volatile data = nullptr;
  fz_try(ctx) {
    parsed = parse_dict(ctx, pdf, update.dict);
    if (!pdf_is_dict(ctx, parsed)) fz_throw(ctx, FZ_ERROR_GENERIC, "not a dictionary");
    obj = renumbered(ctx, pdf, parsed, numbers, 0);
    pdf_update_object(ctx, pdf, num, obj);
    if (update.stream) {
      data = fz_new_buffer_from_copied_data(ctx, update.stream->data(), update.stream->size());
      ref = pdf_new_indirect(ctx, pdf, num, 0);
      pdf_update_stream(ctx, pdf, ref, data, /*compressed=*/1);  // raw: the filters stay
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, data);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, obj);
    pdf_drop_obj(ctx, parsed);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// One object that does not parse leaves the others stored.
void store_or_skip(fz_context* ctx, pdf_document* pdf, const ObjectUpdate& update, int num,
                   const Renumbering& numbers) {
  fz_try(ctx) store(ctx, pdf, update, num, numbers);
  fz_catch(ctx) {}
}

// The page dictionary of page `number` by the tree's counts. The interpreter's own look-up is
// not used: its side effects on the page map left the page dictionaries unreleased when the
// document was dropped.
pdf_obj* page_at(fz_context* ctx, pdf_document* pdf, int number) {
  pdf_obj* node = pdf_dict_getl(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root), PDF_NAME(Pages), nullptr);
  for (int depth = 0; node && depth <= max_depth; ++depth) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids)) return number == 0 ? node : nullptr;
    const int n = pdf_array_len(ctx, kids);
    pdf_obj* next = nullptr;
    for (int i = 0; i < n && !next; ++i) {
      pdf_obj* kid = pdf_array_get(ctx, kids, i);
      if (!pdf_is_dict(ctx, kid)) continue;
      if (pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids)))) {
        const int count = pdf_to_int(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Count)));
        if (number < count) next = kid;
        else number -= count;
      } else if (number == 0) {
        return kid;
      } else {
        --number;
      }
    }
    node = next;
  }
  return nullptr;
}

}  // namespace

void update_page_objects(fz_context* ctx, pdf_document* pdf, int number,
                         const PageUpdates& updates) {
  volatile int page_object = 0;
  fz_try(ctx) page_object = pdf_to_num(ctx, page_at(ctx, pdf, number));
  fz_catch(ctx) page_object = 0;
  if (page_object <= 0) return;  // a page written inline has nothing of its own to update
  std::vector<ObjectUpdate> list;
  try {
    list = updates(static_cast<std::uint32_t>(page_object));
  } catch (...) {
    return;
  }
  if (list.empty()) return;
  Renumbering numbers;
  for (const ObjectUpdate& update : list) {
    if (!update.added) continue;
    volatile int num = 0;
    fz_try(ctx) num = pdf_create_object(ctx, pdf);
    fz_catch(ctx) num = 0;
    if (num <= 0) return;  // nothing stored yet: the page shows as the bytes have it
    numbers[update.num] = num;
  }
  for (const ObjectUpdate& update : list) {
    const int num = update.added ? numbers[update.num] : static_cast<int>(update.num);
    if (num <= 0 || num >= pdf_xref_len(ctx, pdf)) continue;
    store_or_skip(ctx, pdf, update, num, numbers);
  }
}

void keep_index_ahead(fz_context* ctx, pdf_document* pdf) {
  if (!pdf) return;
  const int len = pdf_xref_len(ctx, pdf);
  if (len < 0 || len > PDF_MAX_OBJECT_NUMBER) return;
  const int wanted = len + index_margin;
  if (pdf->max_xref_len >= wanted) return;
  // As the interpreter grows the index itself: new entries 0 (look in the newest section first).
  fz_try(ctx) {
    pdf->xref_index = fz_realloc_array(ctx, pdf->xref_index, wanted, int);
    for (int i = pdf->max_xref_len; i < wanted; ++i) pdf->xref_index[i] = 0;
    pdf->max_xref_len = wanted;
  }
  fz_catch(ctx) {}  // out of memory: the index stays as it was
}

}  // namespace folvex_platform::mupdf::detail
