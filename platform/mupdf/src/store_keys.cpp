// Resources keyed by a direct dictionary are stored under a key of their document's own.
//
// The store is shared by every document's parse. A key that is no indirect reference is found by
// comparing it with every stored key of its kind, and the interpreter compares two dictionaries
// by looking the second one's object number up in the first one's document: with the keys of
// two documents (two files' direct font dictionaries alike, as form fields' appearances carry
// them) that look-up reads, and when the number lies past that document's table grows, another
// thread's document — under the store's lock, whose allocation then waits for itself. Pages hung
// so, and the other document's table was written out of bounds. A key that is an object of the
// table itself, handed over resolved, goes in as its reference (found by number, never
// compared). A key holding a direct dictionary goes in as a copy led by its document's mark, so
// that a comparison with another document's key ends at that first entry; every other key is
// stored as before.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

extern "C" {
void __real_pdf_store_item(fz_context* ctx, pdf_obj* key, void* val, size_t itemsize);
void* __real_pdf_find_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key);
void __real_pdf_remove_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key);
void __wrap_pdf_store_item(fz_context* ctx, pdf_obj* key, void* val, size_t itemsize);
void* __wrap_pdf_find_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key);
void __wrap_pdf_remove_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key);
}

namespace {

// Keys nest a few levels (a colour space's array holding a function); deeper ones are kept out.
constexpr int store_key_depth = 16;

// Whether comparing this direct key with another document's could reach the dictionary
// comparison: a dictionary in it, or nesting too deep to tell.
bool holds_direct_dict(fz_context* ctx, pdf_obj* obj, int depth) {
  if (pdf_is_indirect(ctx, obj)) return false;
  if (pdf_is_dict(ctx, obj)) return true;
  if (!pdf_is_array(ctx, obj)) return false;
  if (depth >= store_key_depth) return true;
  const int n = pdf_array_len(ctx, obj);
  for (int i = 0; i < n; ++i)
    if (holds_direct_dict(ctx, pdf_array_get(ctx, obj, i), depth + 1)) return true;
  return false;
}

// A new reference to the table's object that this resolved key is, or null when it is none.
pdf_obj* reference_to(fz_context* ctx, pdf_obj* key) {
  if (pdf_is_indirect(ctx, key) || !(pdf_is_dict(ctx, key) || pdf_is_array(ctx, key)))
    return nullptr;
  pdf_document* doc = pdf_get_bound_document(ctx, key);
  const int num = pdf_obj_parent_num(ctx, key);
  if (!doc || num <= 0 || num >= pdf_xref_len(ctx, doc)) return nullptr;
  const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
  if (!entry || entry->obj != key) return nullptr;
  return pdf_new_indirect(ctx, doc, num, entry->gen);
}

// The first entry of a document's own keys: it sorts before every name a key holds.
constexpr const char* document_mark = "!QvDocument";

// A deep copy of the dictionary or array, led by the document's mark (null for a key bound to no
// document). The copy is the store's alone: nothing of the document's own objects changes.
pdf_obj* marked_copy(fz_context* ctx, pdf_obj* key) {
  pdf_document* doc = pdf_get_bound_document(ctx, key);
  if (!doc) return nullptr;
  const auto mark = static_cast<int64_t>(reinterpret_cast<intptr_t>(doc));
  pdf_obj* volatile copy = nullptr;
  fz_try(ctx) {
    if (pdf_is_dict(ctx, key)) {
      const int n = pdf_dict_len(ctx, key);
      copy = pdf_new_dict(ctx, doc, n + 1);
      pdf_dict_puts_drop(ctx, copy, document_mark, pdf_new_int(ctx, mark));
      for (int i = 0; i < n; ++i)
        pdf_dict_put_drop(ctx, copy, pdf_dict_get_key(ctx, key, i),
                          pdf_deep_copy_obj(ctx, pdf_dict_get_val(ctx, key, i)));
    } else {
      const int n = pdf_array_len(ctx, key);
      copy = pdf_new_array(ctx, doc, n + 1);
      pdf_array_push_int(ctx, copy, mark);
      for (int i = 0; i < n; ++i)
        pdf_array_push_drop(ctx, copy, pdf_deep_copy_obj(ctx, pdf_array_get(ctx, key, i)));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

// Runs `step` with the key the store holds: the reference for a resolved object, the marked copy
// of one holding a direct dictionary, or the key itself; `left_out` when no safe key exists.
template <typename Step, typename Out>
Out with_store_key(fz_context* ctx, pdf_obj* key, Out left_out, Step step) {
  pdf_obj* own = reference_to(ctx, key);
  if (!own && holds_direct_dict(ctx, key, 0)) {
    own = marked_copy(ctx, key);
    if (!own) return left_out;
  }
  if (!own) return step(key);
  Out out = left_out;
  fz_try(ctx) out = step(own);
  fz_always(ctx) pdf_drop_obj(ctx, own);
  fz_catch(ctx) fz_rethrow(ctx);
  return out;
}

}  // namespace

void __wrap_pdf_store_item(fz_context* ctx, pdf_obj* key, void* val, size_t itemsize) {
  // The caller keeps its own reference: an item left out is only loaded again next time.
  with_store_key(ctx, key, 0, [&](pdf_obj* k) {
    __real_pdf_store_item(ctx, k, val, itemsize);
    return 0;
  });
}

void* __wrap_pdf_find_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key) {
  return with_store_key(ctx, key, static_cast<void*>(nullptr),
                        [&](pdf_obj* k) { return __real_pdf_find_item(ctx, drop, k); });
}

void __wrap_pdf_remove_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key) {
  with_store_key(ctx, key, 0, [&](pdf_obj* k) {
    __real_pdf_remove_item(ctx, drop, k);
    return 0;
  });
}
