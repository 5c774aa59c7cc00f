// The interpreter's own PDF object model behind ModelDocument. MuPDF reports errors by longjmp:
// every fz_try here sits in a small function whose locals are plain C values, and the values are
// copied into C++ containers only outside any fz_try, with accessors that never throw on direct
// objects. No C++ exception reaches a MuPDF frame.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "contexts.h"
#include "passwords.h"
#include "folvex/platform/mupdf_objects.h"

namespace folvex_platform::mupdf {

namespace {

// The cap of the ModelDocument call running on this thread (0: none). The interpreter grows a
// buffer by reallocation while it decompresses, so refusing any single block above the cap bounds
// every decompressed stream (object streams included) and every stream copy.
thread_local std::uint64_t t_block_cap = 0;

bool over_cap(std::size_t size) { return t_block_cap != 0 && size > t_block_cap; }

void* capped_malloc(void*, std::size_t size) {
  if (over_cap(size)) return nullptr;
  return std::malloc(size);
}
void* capped_realloc(void*, void* old, std::size_t size) {
  if (over_cap(size)) return nullptr;
  return std::realloc(old, size);
}
void capped_free(void*, void* p) { std::free(p); }

// A base context of the object model's own (its allocator carries the cap); contexts cloned from
// it serve each thread. It lives for the whole process.
detail::BaseContext& base() {
  static detail::BaseContext* b = [] {
    // Never destroyed: threads that outlive static destruction may still use its locks.
    auto& storage = *new detail::BaseContext;
    fz_alloc_context alloc{};
    alloc.malloc = capped_malloc;
    alloc.realloc = capped_realloc;
    alloc.free = capped_free;
    detail::start_base(storage, &alloc);
    return &storage;
  }();
  return *b;
}

fz_context* thread_ctx() {
  thread_local detail::ContextPtr ctx = detail::clone_for_thread(base().ctx);
  return ctx.get();
}

// Sets this thread's block cap for the length of one call.
class CapScope {
 public:
  explicit CapScope(std::uint64_t cap) : saved_(t_block_cap) { t_block_cap = cap; }
  ~CapScope() { t_block_cap = saved_; }
  CapScope(const CapScope&) = delete;
  CapScope& operator=(const CapScope&) = delete;

 private:
  std::uint64_t saved_;
};

constexpr std::size_t message_size = 256;

void copy_message(fz_context* ctx, char* out) {
  const char* m = fz_caught_message(ctx);
  std::strncpy(out, m ? m : "", message_size - 1);
  out[message_size - 1] = 0;
}

// --- Calls into the interpreter: plain C state only --------------------------------------

enum class OpenResult { Ok, Failed, NeedsPassword, WrongPassword };

OpenResult open_pdf(fz_context* ctx, const std::uint8_t* data, std::size_t size,
                    const char* password, const char* prepared, pdf_document** out,
                    char* message) {
  fz_stream* volatile stm = nullptr;
  pdf_document* volatile doc = nullptr;
  volatile OpenResult result = OpenResult::Ok;
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = pdf_open_document_with_stream(ctx, stm);
    if (pdf_needs_password(ctx, doc)) {
      if (password == nullptr) {
        result = OpenResult::NeedsPassword;
      } else if (!detail::authenticate(ctx, doc, password, prepared)) {
        result = OpenResult::WrongPassword;
      }
    }
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) {
    copy_message(ctx, message);
    pdf_drop_document(ctx, doc);
    return OpenResult::Failed;
  }
  if (result != OpenResult::Ok) {
    pdf_drop_document(ctx, doc);
    return result;
  }
  *out = doc;
  return OpenResult::Ok;
}

// The table entry of num: its type ('n', 'o', 'f' or 0) and generation; false when out of range.
bool entry_of(fz_context* ctx, pdf_document* doc, int num, char* type, int* gen) {
  volatile bool ok = false;
  fz_try(ctx) {
    if (num > 0 && num < pdf_xref_len(ctx, doc)) {
      pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
      if (e) {
        *type = e->type;
        *gen = e->gen;
        ok = true;
      }
    }
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// Loads object num and follows a stored reference with the interpreter's own chain following.
// On success *held is a kept object to drop, *final the direct object it leads to (borrowed from
// *held or the table, kept in *final_held) and *stream_num the number holding it when it is a
// stream (0 otherwise).
bool load_resolved(fz_context* ctx, pdf_document* doc, int num, pdf_obj** final_held,
                   int* stream_num) {
  pdf_obj* volatile held = nullptr;
  pdf_obj* volatile final_obj = nullptr;
  volatile int snum = 0;
  fz_try(ctx) {
    held = pdf_load_object(ctx, doc, num);
    pdf_obj* target = held;
    int owner = num;
    if (pdf_is_indirect(ctx, held)) {
      target = pdf_resolve_indirect_chain(ctx, held);
      owner = target ? pdf_obj_parent_num(ctx, target) : 0;
    }
    if (target == nullptr) fz_throw(ctx, FZ_ERROR_GENERIC, "unresolvable reference");
    final_obj = pdf_keep_obj(ctx, target);
    if (owner > 0 && pdf_obj_num_is_stream(ctx, doc, owner)) snum = owner;
  }
  fz_always(ctx) pdf_drop_obj(ctx, held);
  fz_catch(ctx) {
    pdf_drop_obj(ctx, final_obj);
    return false;
  }
  *final_held = final_obj;
  *stream_num = snum;
  return true;
}

// The raw (decrypted, still encoded) stream bytes of num; null on failure.
fz_buffer* raw_stream(fz_context* ctx, pdf_document* doc, int num) {
  fz_buffer* volatile buf = nullptr;
  fz_try(ctx) buf = pdf_load_raw_stream_number(ctx, doc, num);
  fz_catch(ctx) return nullptr;
  return buf;
}

// Resolves obj (a borrowed direct or indirect object) to a kept direct object; null on failure.
pdf_obj* keep_resolved(fz_context* ctx, pdf_obj* obj) {
  pdf_obj* volatile out = nullptr;
  fz_try(ctx) {
    pdf_obj* target = pdf_is_indirect(ctx, obj) ? pdf_resolve_indirect_chain(ctx, obj) : obj;
    if (target) out = pdf_keep_obj(ctx, target);
  }
  fz_catch(ctx) out = nullptr;
  return out;
}

// The page's inherited resources' /Font dictionary, kept; null when there is none.
pdf_obj* page_font_dict(fz_context* ctx, pdf_obj* page) {
  pdf_obj* volatile out = nullptr;
  fz_try(ctx) {
    pdf_obj* res = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    pdf_obj* fonts = pdf_dict_get(ctx, res, PDF_NAME(Font));
    if (pdf_is_dict(ctx, fonts)) out = pdf_keep_obj(ctx, fonts);
  }
  fz_catch(ctx) out = nullptr;
  return out;
}

// The page count the model's tree gives (its own /Count reading). The model's page map is not
// used: loading it leaks parsed page objects on encrypted files in this MuPDF release.
bool count_pages(fz_context* ctx, pdf_document* doc, int* count) {
  volatile bool ok = false;
  fz_try(ctx) {
    *count = pdf_count_pages(ctx, doc);
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

enum class PageLookup { Found, Direct, Failed };

// The number and generation of page i's object. A page tree whose counts promise more pages
// than it holds fails at the first missing page.
PageLookup page_id(fz_context* ctx, pdf_document* doc, int i, int* num, int* gen) {
  volatile PageLookup result = PageLookup::Failed;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
    if (pdf_is_indirect(ctx, page)) {
      *num = pdf_to_num(ctx, page);
      *gen = pdf_to_gen(ctx, page);
      result = PageLookup::Found;
    } else if (int owner = pdf_obj_parent_num(ctx, page); owner > 0 && pdf_is_dict(ctx, page)) {
      // A page node held as the dictionary itself: the number that holds it.
      pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, owner);
      *num = owner;
      *gen = (e && e->type == 'n') ? e->gen : 0;
      result = PageLookup::Found;
    } else {
      result = PageLookup::Direct;
    }
  }
  fz_catch(ctx) result = PageLookup::Failed;
  return result;
}

bool encryption_dict_found(fz_context* ctx, pdf_document* doc) {
  volatile bool found = false;
  fz_try(ctx) found = pdf_is_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)));
  fz_catch(ctx) found = false;
  return found;
}

// --- Copying direct objects out: no call below throws on a direct object -----------------

// Copies a direct (or indirect, which becomes a Reference) object into out; false when it nests
// deeper than max_model_depth.
bool copy_value(fz_context* ctx, pdf_obj* obj, std::size_t depth, ModelValue& out) {
  if (depth > max_model_depth) return false;
  using K = ModelValue::Kind;
  // Indirect first: the type tests below would follow a reference.
  if (obj == nullptr) {
    out.kind = K::Null;
  } else if (pdf_is_indirect(ctx, obj)) {
    out.kind = K::Reference;
    out.number = static_cast<std::uint32_t>(pdf_to_num(ctx, obj));
    out.generation = static_cast<std::uint16_t>(pdf_to_gen(ctx, obj));
  } else if (pdf_is_null(ctx, obj)) {
    out.kind = K::Null;
  } else if (pdf_is_bool(ctx, obj)) {
    out.kind = K::Boolean;
    out.boolean = pdf_to_bool(ctx, obj) != 0;
  } else if (pdf_is_int(ctx, obj)) {
    out.kind = K::Integer;
    out.integer = pdf_to_int64(ctx, obj);
  } else if (pdf_is_real(ctx, obj)) {
    out.kind = K::Real;
    out.real = pdf_to_real(ctx, obj);
  } else if (pdf_is_name(ctx, obj)) {
    out.kind = K::Name;
    out.bytes = pdf_to_name(ctx, obj);
  } else if (pdf_is_string(ctx, obj)) {
    out.kind = K::String;
    const char* s = pdf_to_str_buf(ctx, obj);
    out.bytes.assign(s, pdf_to_str_len(ctx, obj));
  } else if (pdf_is_array(ctx, obj)) {
    out.kind = K::Array;
    int n = pdf_array_len(ctx, obj);
    out.items.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i) {
      if (!copy_value(ctx, pdf_array_get(ctx, obj, i), depth + 1, out.items[i])) return false;
    }
  } else if (pdf_is_dict(ctx, obj)) {
    out.kind = K::Dictionary;
    int n = pdf_dict_len(ctx, obj);
    std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    out.keys.resize(count);
    out.items.resize(count);
    for (int i = 0; i < n; ++i) {
      const char* key = pdf_to_name(ctx, pdf_dict_get_key(ctx, obj, i));
      out.keys[i] = key ? key : "";
      if (!copy_value(ctx, pdf_dict_get_val(ctx, obj, i), depth + 2, out.items[i])) return false;
    }
  } else {
    out.kind = K::Null;
  }
  return true;
}

struct ObjDrop {
  fz_context* ctx;
  void operator()(pdf_obj* obj) const { pdf_drop_obj(ctx, obj); }
};
using HeldObj = std::unique_ptr<pdf_obj, ObjDrop>;

struct BufferDrop {
  fz_context* ctx;
  void operator()(fz_buffer* buf) const { fz_drop_buffer(ctx, buf); }
};

ModelError not_found() { return {ModelError::Kind::NotFound, {}}; }
ModelError too_deep() { return {ModelError::Kind::TooDeep, {}}; }
ModelError failed(std::string text) { return {ModelError::Kind::Failed, std::move(text)}; }

}  // namespace

struct ModelDocument::Impl {
  std::mutex lock;  // one thread at a time inside the document
  Bytes bytes;
  pdf_document* doc = nullptr;
  std::uint64_t cap = 0;
  ~Impl() {
    if (doc)
      if (fz_context* ctx = thread_ctx()) detail::drop_shared(ctx, doc);
  }
};

ModelDocument::ModelDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ModelDocument::~ModelDocument() = default;

std::expected<std::unique_ptr<ModelDocument>, ModelError> ModelDocument::open(
    Bytes bytes, const std::optional<std::string>& password, std::uint64_t stream_cap) {
  fz_context* ctx = thread_ctx();
  if (!ctx) return std::unexpected(failed("the PDF object model could not be started"));
  if (!bytes) return std::unexpected(failed("no file data"));
  CapScope scope(stream_cap);
  pdf_document* doc = nullptr;
  std::array<char, message_size> message{};
  const std::string prepared =
      detail::prepared_password(password ? password->c_str() : nullptr);
  OpenResult r = open_pdf(ctx, bytes->data(), bytes->size(), password ? password->c_str() : nullptr,
                          prepared.empty() ? nullptr : prepared.c_str(), &doc, message.data());
  switch (r) {
    case OpenResult::Ok:
      break;
    case OpenResult::NeedsPassword:
      return std::unexpected(failed("the document is protected by a password"));
    case OpenResult::WrongPassword:
      return std::unexpected(failed("the password is incorrect"));
    case OpenResult::Failed:
      return std::unexpected(failed(message[0] ? std::string(message.data())
                                               : std::string("the file could not be read")));
  }
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  impl->doc = doc;
  impl->cap = stream_cap;
  return std::unique_ptr<ModelDocument>(new ModelDocument(std::move(impl)));  // private constructor
}

std::expected<ModelValue, ModelError> ModelDocument::trailer() {
  std::lock_guard guard(impl_->lock);
  fz_context* ctx = thread_ctx();
  if (!ctx) return std::unexpected(failed("the PDF object model could not be started"));
  ModelValue out;
  pdf_obj* t = pdf_trailer(ctx, impl_->doc);  // a direct dictionary or null; never throws
  if (!copy_value(ctx, t, 0, out)) return std::unexpected(too_deep());
  if (out.kind != ModelValue::Kind::Dictionary) {
    out = ModelValue{};
    out.kind = ModelValue::Kind::Dictionary;
  }
  return out;
}

std::expected<ModelValue, ModelError> ModelDocument::object(std::uint32_t number,
                                                            std::uint16_t generation) {
  std::lock_guard guard(impl_->lock);
  fz_context* ctx = thread_ctx();
  if (!ctx) return std::unexpected(failed("the PDF object model could not be started"));
  if (number == 0 || number > static_cast<std::uint32_t>(INT32_MAX)) {
    return std::unexpected(not_found());
  }
  CapScope scope(impl_->cap);
  int num = static_cast<int>(number);
  char type = 0;
  int gen = 0;
  if (!entry_of(ctx, impl_->doc, num, &type, &gen)) return std::unexpected(not_found());
  // An object in an object stream has generation 0 (the table keeps its index there).
  int wanted = type == 'o' ? 0 : gen;
  if ((type != 'n' && type != 'o') || wanted != generation) return std::unexpected(not_found());

  pdf_obj* final_obj = nullptr;
  int stream_num = 0;
  if (!load_resolved(ctx, impl_->doc, num, &final_obj, &stream_num)) {
    return std::unexpected(not_found());
  }
  HeldObj held(final_obj, ObjDrop{ctx});
  ModelValue out;
  if (!copy_value(ctx, final_obj, 0, out)) return std::unexpected(too_deep());
  if (stream_num != 0 && out.kind == ModelValue::Kind::Dictionary) {
    std::unique_ptr<fz_buffer, BufferDrop> buf(raw_stream(ctx, impl_->doc, stream_num),
                                               BufferDrop{ctx});
    if (!buf) return std::unexpected(failed("stream data could not be read"));
    unsigned char* data = nullptr;
    std::size_t size = fz_buffer_storage(ctx, buf.get(), &data);
    if (over_cap(size)) return std::unexpected(failed("stream data exceeds the size limit"));
    out.kind = ModelValue::Kind::Stream;
    out.data.assign(data, data + size);
  }
  return out;
}

ModelEncryption ModelDocument::encryption() {
  std::lock_guard guard(impl_->lock);
  fz_context* ctx = thread_ctx();
  if (!ctx) return {};
  CapScope scope(impl_->cap);
  ModelEncryption out;
  out.dictionary_found = encryption_dict_found(ctx, impl_->doc);
  out.decrypted = impl_->doc->crypt != nullptr;
  return out;
}

std::vector<std::pair<std::uint32_t, std::uint16_t>> ModelDocument::pages() {
  std::lock_guard guard(impl_->lock);
  std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
  fz_context* ctx = thread_ctx();
  if (!ctx) return out;
  CapScope scope(impl_->cap);
  int count = 0;
  bool counted = count_pages(ctx, impl_->doc, &count);
  for (int i = 0; counted && i < count; ++i) {
    int num = 0, gen = 0;
    PageLookup found = page_id(ctx, impl_->doc, i, &num, &gen);
    if (found == PageLookup::Failed) break;
    if (found == PageLookup::Found && num > 0) {
      out.emplace_back(static_cast<std::uint32_t>(num), static_cast<std::uint16_t>(gen));
    }
  }
  return out;
}

std::expected<std::vector<ModelFont>, ModelError> ModelDocument::page_fonts(
    std::uint32_t number, std::uint16_t generation) {
  std::lock_guard guard(impl_->lock);
  fz_context* ctx = thread_ctx();
  if (!ctx) return std::unexpected(failed("the PDF object model could not be started"));
  if (number == 0 || number > static_cast<std::uint32_t>(INT32_MAX)) {
    return std::unexpected(not_found());
  }
  CapScope scope(impl_->cap);
  int num = static_cast<int>(number);
  char type = 0;
  int gen = 0;
  if (!entry_of(ctx, impl_->doc, num, &type, &gen)) return std::unexpected(not_found());
  int wanted = type == 'o' ? 0 : gen;
  if ((type != 'n' && type != 'o') || wanted != generation) return std::unexpected(not_found());
  pdf_obj* page_obj = nullptr;
  int stream_num = 0;
  if (!load_resolved(ctx, impl_->doc, num, &page_obj, &stream_num)) {
    return std::unexpected(not_found());
  }
  HeldObj page(page_obj, ObjDrop{ctx});
  std::vector<ModelFont> out;
  HeldObj fonts(page_font_dict(ctx, page.get()), ObjDrop{ctx});
  if (!fonts) return out;
  int n = pdf_dict_len(ctx, fonts.get());  // a kept direct dictionary: never throws
  for (int i = 0; i < n; ++i) {
    const char* key = pdf_to_name(ctx, pdf_dict_get_key(ctx, fonts.get(), i));
    HeldObj font(keep_resolved(ctx, pdf_dict_get_val(ctx, fonts.get(), i)), ObjDrop{ctx});
    if (!font || !pdf_is_dict(ctx, font.get())) continue;
    ModelFont entry;
    entry.name = key ? key : "";
    if (!copy_value(ctx, font.get(), 0, entry.dict)) continue;  // too deep: skipped
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace folvex_platform::mupdf
