// The page interpreter over MuPDF. MuPDF reports errors by longjmp: no object with a destructor
// lives across an fz_try here, and no C++ exception is let into a MuPDF frame.
#include "folvex/platform/mupdf.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "contexts.h"
#include "passwords.h"
#include "deferred_list.h"
#include "glyph_boxes.h"
#include "glyph_widths.h"
#include "hooks.h"
#include "marked_text.h"
#include "page_box.h"
#include "page_updates.h"

namespace folvex_platform::mupdf {

namespace {

std::atomic<std::uint64_t> g_operation_limit{default_operation_limit};

using detail::BaseContext;

CjkFaces g_cjk_faces;
FaceRule g_face_rule = nullptr;

fz_font* load_cjk(fz_context* ctx, const char* name, int ordering, int serif) {
  if (g_face_rule == nullptr || g_cjk_faces.file.empty()) return nullptr;
  int index = -1;
  switch (ordering) {
    case FZ_ADOBE_JAPAN: index = g_cjk_faces.japan1; break;
    case FZ_ADOBE_GB: index = g_cjk_faces.gb1; break;
    case FZ_ADOBE_CNS: index = g_cjk_faces.cns1; break;
    case FZ_ADOBE_KOREA: index = g_cjk_faces.korea1; break;
    default: break;
  }
  if (index < 0) return nullptr;  // the interpreter's own faces answer
  if (ordering == FZ_ADOBE_JAPAN) {
    const char* p = name ? name : "";
    // A subset tag (six capitals and a plus) is no part of the name: "MINGOT+KozGo" is a gothic.
    bool tagged = std::strlen(p) > 7 && p[6] == '+' &&
                  std::all_of(p, p + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
    if (tagged) p += 7;
    char lower[256];
    std::size_t n = 0;
    for (; *p && n + 1 < sizeof lower; ++p) {
      char c = *p;
      lower[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    lower[n] = 0;
    if (!g_face_rule(std::string_view(lower, n), serif != 0)) return nullptr;
  }
  return fz_new_font_from_memory(ctx, nullptr, g_cjk_faces.file.data(),
                                 static_cast<int>(g_cjk_faces.file.size()), index, 0);
}

// The process-wide base context of the renderer.
BaseContext& base() {
  static BaseContext* b = [] {
    // Never destroyed: threads that outlive static destruction may still use its locks.
    auto& storage = *new BaseContext;
    detail::start_base(storage, nullptr);
    if (storage.ctx) {
      fz_register_document_handlers(storage.ctx);
      fz_install_load_system_font_funcs(storage.ctx, nullptr, load_cjk, nullptr);
    }
    return &storage;
  }();
  return *b;
}

// One context per thread, cloned from the base.
fz_context* thread_ctx() {
  thread_local detail::ContextPtr ctx = detail::clone_for_thread(base().ctx);
  return ctx.get();
}

// A device that forwards to another, counting operations: past the limit, or once the cancel
// flag is set, it asks the interpreter through the cookie to stop. An image refused as too large
// to decode is left out and the drawing goes on.
struct TickDevice {
  fz_device super;
  fz_device* target;
  fz_cookie* cookie;
  RunControl* control;
  std::uint64_t count;
  std::uint64_t limit;  // 0: no limit
};

void tick(fz_device* dev) {
  auto* t = reinterpret_cast<TickDevice*>(dev);
  ++t->count;
  if (t->limit != 0 && t->count > t->limit) {
    t->control->truncated = true;
    t->cookie->abort = 1;
  }
  if (t->control->cancel && t->control->cancel->load(std::memory_order_relaxed)) {
    t->cookie->abort = 1;
  }
  // The clock is read every 64 operations: cheap next to drawing, fine-grained next to a frame.
  if (t->control->deadline && (t->count & 63u) == 1 &&
      std::chrono::steady_clock::now() >= *t->control->deadline) {
    t->control->timed_out = true;
    t->cookie->abort = 1;
  }
}

fz_device* target(fz_device* dev) { return reinterpret_cast<TickDevice*>(dev)->target; }

void t_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int eo, fz_matrix ctm,
                 fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  tick(dev);
  fz_fill_path(ctx, target(dev), path, eo, ctm, cs, color, alpha, cp);
}
void t_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                   const fz_stroke_state* st, fz_matrix ctm, fz_colorspace* cs, const float* color,
                   float alpha, fz_color_params cp) {
  tick(dev);
  fz_stroke_path(ctx, target(dev), path, st, ctm, cs, color, alpha, cp);
}
void t_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int eo, fz_matrix ctm,
                 fz_rect sc) {
  tick(dev);
  fz_clip_path(ctx, target(dev), path, eo, ctm, sc);
}
void t_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                        const fz_stroke_state* st, fz_matrix ctm, fz_rect sc) {
  tick(dev);
  fz_clip_stroke_path(ctx, target(dev), path, st, ctm, sc);
}
void t_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                 fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  tick(dev);
  fz_fill_text(ctx, target(dev), text, ctm, cs, color, alpha, cp);
}
void t_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                   const fz_stroke_state* st, fz_matrix ctm, fz_colorspace* cs, const float* color,
                   float alpha, fz_color_params cp) {
  tick(dev);
  fz_stroke_text(ctx, target(dev), text, st, ctm, cs, color, alpha, cp);
}
void t_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                 fz_rect sc) {
  tick(dev);
  fz_clip_text(ctx, target(dev), text, ctm, sc);
}
void t_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                        const fz_stroke_state* st, fz_matrix ctm, fz_rect sc) {
  tick(dev);
  fz_clip_stroke_text(ctx, target(dev), text, st, ctm, sc);
}
void t_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  tick(dev);
  fz_ignore_text(ctx, target(dev), text, ctm);
}
void t_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shd, fz_matrix ctm, float alpha,
                  fz_color_params cp) {
  tick(dev);
  fz_fill_shade(ctx, target(dev), shd, ctm, alpha, cp);
}
void t_fill_image(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm, float alpha,
                  fz_color_params cp) {
  tick(dev);
  if (detail::leave_out_image(ctx, img)) return;
  fz_fill_image(ctx, target(dev), img, ctm, alpha, cp);
}
void t_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                       fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  tick(dev);
  if (detail::leave_out_image(ctx, img)) return;
  fz_fill_image_mask(ctx, target(dev), img, ctm, cs, color, alpha, cp);
}
void t_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                       fz_rect sc) {
  tick(dev);
  if (!detail::leave_out_image(ctx, img)) {
    fz_clip_image_mask(ctx, target(dev), img, ctm, sc);
    return;
  }
  // A mask that is left out shows nothing; a clip is still pushed so that its pop matches.
  fz_path* empty = fz_new_path(ctx);
  fz_try(ctx) fz_clip_path(ctx, target(dev), empty, 0, ctm, fz_empty_rect);
  fz_always(ctx) fz_drop_path(ctx, empty);
  fz_catch(ctx) fz_rethrow(ctx);
}
void t_pop_clip(fz_context* ctx, fz_device* dev) { fz_pop_clip(ctx, target(dev)); }
void t_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int lum, fz_colorspace* cs,
                  const float* bc, fz_color_params cp) {
  tick(dev);
  fz_begin_mask(ctx, target(dev), area, lum, cs, bc, cp);
}
void t_end_mask(fz_context* ctx, fz_device* dev) { fz_end_mask(ctx, target(dev)); }
void t_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int iso,
                   int ko, int blend, float alpha) {
  tick(dev);
  fz_begin_group(ctx, target(dev), area, cs, iso, ko, blend, alpha);
}
void t_end_group(fz_context* ctx, fz_device* dev) { fz_end_group(ctx, target(dev)); }
int t_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xs, float ys,
                 fz_matrix ctm, int id) {
  tick(dev);
  return fz_begin_tile_id(ctx, target(dev), area, view, xs, ys, ctm, id);
}
void t_end_tile(fz_context* ctx, fz_device* dev) { fz_end_tile(ctx, target(dev)); }
void t_render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
  fz_render_flags(ctx, target(dev), set, clear);
}
void t_set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* dcs) {
  fz_set_default_colorspaces(ctx, target(dev), dcs);
}
void t_begin_layer(fz_context* ctx, fz_device* dev, const char* name) {
  fz_begin_layer(ctx, target(dev), name);
}
void t_end_layer(fz_context* ctx, fz_device* dev) { fz_end_layer(ctx, target(dev)); }

fz_device* new_tick_device(fz_context* ctx, fz_device* to, fz_cookie* cookie, RunControl* control,
                           std::uint64_t limit) {
  auto* t = static_cast<TickDevice*>(
      static_cast<void*>(fz_new_device_of_size(ctx, sizeof(TickDevice))));
  t->target = to;
  t->cookie = cookie;
  t->control = control;
  t->count = 0;
  t->limit = limit;
  fz_device* d = &t->super;
  d->fill_path = t_fill_path;
  d->stroke_path = t_stroke_path;
  d->clip_path = t_clip_path;
  d->clip_stroke_path = t_clip_stroke_path;
  d->fill_text = t_fill_text;
  d->stroke_text = t_stroke_text;
  d->clip_text = t_clip_text;
  d->clip_stroke_text = t_clip_stroke_text;
  d->ignore_text = t_ignore_text;
  d->fill_shade = t_fill_shade;
  d->fill_image = t_fill_image;
  d->fill_image_mask = t_fill_image_mask;
  d->clip_image_mask = t_clip_image_mask;
  d->pop_clip = t_pop_clip;
  d->begin_mask = t_begin_mask;
  d->end_mask = t_end_mask;
  d->begin_group = t_begin_group;
  d->end_group = t_end_group;
  d->begin_tile = t_begin_tile;
  d->end_tile = t_end_tile;
  d->render_flags = t_render_flags;
  d->set_default_colorspaces = t_set_default_colorspaces;
  d->begin_layer = t_begin_layer;
  d->end_layer = t_end_layer;
  return d;
}

Box normalised(fz_rect r) {
  return Box{std::fmin(r.x0, r.x1), std::fmin(r.y0, r.y1), std::fmax(r.x0, r.x1),
             std::fmax(r.y0, r.y1)};
}

// Removes every occurrence of `obj` from the array `arr` (may be null).
void array_remove(fz_context* ctx, pdf_obj* arr, pdf_obj* obj) {
  if (!pdf_is_array(ctx, arr)) return;
  for (int i = pdf_array_len(ctx, arr) - 1; i >= 0; --i) {
    if (!pdf_objcmp_resolve(ctx, pdf_array_get(ctx, arr, i), obj)) pdf_array_delete(ctx, arr, i);
  }
}

// The default configuration /D is what a viewer shows; the interpreter would open with
// /Configs[0]. Drop /Configs, write the overrides into /D and reload the states.
void apply_layers(fz_context* ctx, pdf_document* pdf, const LayerOverride* layers, std::size_t n) {
  pdf_obj* ocp = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/OCProperties");
  if (!pdf_is_dict(ctx, ocp)) return;
  pdf_obj* d = pdf_dict_get(ctx, ocp, PDF_NAME(D));
  if (!pdf_is_dict(ctx, d)) return;
  bool had_configs = pdf_dict_get(ctx, ocp, PDF_NAME(Configs)) != nullptr;
  if (!had_configs && n == 0) return;
  pdf_dict_del(ctx, ocp, PDF_NAME(Configs));
  for (std::size_t i = 0; i < n; ++i) {
    pdf_obj* ref = pdf_new_indirect(ctx, pdf, layers[i].object, layers[i].generation);
    fz_try(ctx) {
      pdf_obj* on = pdf_dict_get(ctx, d, PDF_NAME(ON));
      pdf_obj* off = pdf_dict_get(ctx, d, PDF_NAME(OFF));
      array_remove(ctx, on, ref);
      array_remove(ctx, off, ref);
      pdf_obj* name = layers[i].visible ? PDF_NAME(ON) : PDF_NAME(OFF);
      pdf_obj* into = pdf_dict_get(ctx, d, name);
      if (!pdf_is_array(ctx, into)) into = pdf_dict_put_array(ctx, d, name, 4);
      pdf_array_push(ctx, into, ref);
    }
    fz_always(ctx) pdf_drop_obj(ctx, ref);
    fz_catch(ctx) fz_rethrow(ctx);
  }
  pdf_drop_ocg(ctx, pdf);
  pdf_read_ocg(ctx, pdf);
}

}  // namespace

void set_operation_limit(std::uint64_t limit) {
  g_operation_limit.store(limit == 0 ? default_operation_limit : limit);
}

void set_cjk_fallback(const CjkFaces& faces, FaceRule rule) {
  g_cjk_faces = faces;
  g_face_rule = rule;
}

class DisplayList {
 public:
  explicit DisplayList(fz_display_list* list) : list_(list) {}
  ~DisplayList() {
    if (fz_context* ctx = thread_ctx()) fz_drop_display_list(ctx, list_);
  }
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;
  fz_display_list* get() const { return list_; }

 private:
  fz_display_list* list_;
};

namespace {

// One parse of the bytes by the interpreter, used by one thread at a time (its lock held).
struct Handle {
  std::mutex lock;
  fz_document* doc = nullptr;
  pdf_document* pdf = nullptr;
  std::vector<bool> updated;  // by page: its updates were put in
  bool page_map = false;  // the interpreter's page map is loaded
  bool map_tried = false;
  std::optional<std::size_t> first_run;  // the page run first
  void drop(fz_context* ctx) {
    if (!doc) return;
    drop_page_map(ctx);
    detail::drop_shared(ctx, doc);
    doc = nullptr;
    pdf = nullptr;
  }
  // Page look-ups then find a page at once instead of walking the page tree under the lock. Only
  // for a file read without repair (a repair rebuilds what the map was made from) whose map
  // holds as many pages as the document counts.
  void load_page_map(fz_context* ctx, int pages) {
    if (!pdf || pdf->repair_attempted) return;
    fz_try(ctx) {
      pdf_load_page_tree(ctx, pdf);
      page_map = true;
    }
    fz_catch(ctx) {}
    if (page_map && (pdf->map_page_count != pages || pdf->repair_attempted || !counts_hold(ctx)))
      drop_page_map(ctx);
  }
  // Whether every /Count in the page tree gives the number of pages below it: a look-up without
  // the map steps over subtrees by their counts, the map numbers the pages in order, and the two
  // agree only then.
  bool counts_hold(fz_context* ctx) {
    volatile bool holds = false;
    fz_try(ctx) {
      pdf_obj* root = pdf_dict_getl(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root), PDF_NAME(Pages),
                                    nullptr);
      holds = pages_below(ctx, root, 0) == pdf->map_page_count;
    }
    fz_catch(ctx) holds = false;
    return holds;
  }
  // The pages below a page tree node, or -1 when a /Count below it is wrong or it is too deep.
  static int pages_below(fz_context* ctx, pdf_obj* node, int depth) {
    if (depth > 64) return -1;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int n = pdf_array_len(ctx, kids);
    long long total = 0;
    for (int i = 0; i < n; ++i) {
      pdf_obj* kid = pdf_array_get(ctx, kids, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Pages))) {
        const int under = pages_below(ctx, kid, depth + 1);
        if (under < 0 || pdf_dict_get_int(ctx, kid, PDF_NAME(Count)) != under) return -1;
        total += under;
      } else {
        total += 1;
      }
      if (total > 0x7fffffff) return -1;
    }
    return static_cast<int>(total);
  }
  void drop_page_map(fz_context* ctx) {
    if (!page_map) return;
    page_map = false;
    fz_try(ctx) pdf_drop_page_tree(ctx, pdf);
    fz_catch(ctx) {}
  }
};

// At most this many parses of one document: one per thread that records at the same time.
std::size_t handle_limit() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores, 1, 8);
}

}  // namespace

// The document's parses. The first is made by Document::parse; a thread that finds every parse
// busy makes another over the same bytes, so that workers sharing the document interpret pages
// side by side instead of queueing for one interpreter. A file that needed repair keeps one.
struct Document::Impl {
  Bytes bytes;
  std::string password, prepared;
  std::vector<LayerOverride> layers;
  bool hide_comments = false;
  std::shared_ptr<const PageUpdates> page_updates;
  std::mutex updates_lock;  // the updates are asked for by one thread at a time
  std::mutex handles_lock;  // guards the list, not the handles in it
  std::vector<std::unique_ptr<Handle>> handles;  // never shrinks while the document lives
  std::vector<Handle*> live;                      // those that hold a parse, the first first
  std::size_t next_wait = 0;
  bool grow = true;  // false once a further parse failed or the file needed repair
  std::atomic<bool> repaired{false};
  int version = 17;  // of the first parse
  ~Impl() {
    if (handles.empty()) return;
    if (fz_context* ctx = thread_ctx())
      for (auto& h : handles) h->drop(ctx);
  }
  // A handle whose lock the caller then holds.
  Handle& acquire(fz_context* ctx, std::size_t pages);
};

Document::Document(std::unique_ptr<Impl> impl, std::size_t pages)
    : impl_(std::move(impl)), page_count_(pages) {}
Document::~Document() = default;

namespace {

// Opens and authenticates; null on any failure. Plain C state only.
fz_document* open_document(fz_context* ctx, const std::uint8_t* data, std::size_t size,
                           const char* password, const char* prepared,
                           const LayerOverride* layers, std::size_t nlayers, int* pages) {
  fz_document* volatile doc = nullptr;
  fz_stream* volatile stm = nullptr;
  volatile bool failed = false;
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = fz_open_document_with_stream(ctx, "application/pdf", stm);
    pdf_document* as_pdf = pdf_specifics(ctx, doc);
    if (fz_needs_password(ctx, doc) &&
        !(as_pdf ? detail::authenticate(ctx, as_pdf, password, prepared)
                 : fz_authenticate_password(ctx, doc, password))) {
      fz_throw(ctx, FZ_ERROR_GENERIC, "password");
    }
    if (pdf_document* pdf = pdf_specifics(ctx, doc)) {
      fz_try(ctx) apply_layers(ctx, pdf, layers, nlayers);
      fz_catch(ctx) {}  // a damaged layer tree leaves the document's own states
    }
    *pages = fz_count_pages(ctx, doc);
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) failed = true;
  if (failed) {
    detail::drop_shared(ctx, doc);
    return nullptr;
  }
  return doc;
}

}  // namespace

Handle& Document::Impl::acquire(fz_context* ctx, std::size_t pages) {
  std::unique_lock list(handles_lock);
  for (Handle* h : live)
    if (h->lock.try_lock()) return *h;
  if (grow && !repaired.load() && handles.size() < handle_limit()) {
    handles.push_back(std::make_unique<Handle>());
    Handle& h = *handles.back();
    list.unlock();
    // Locked once the list's lock is let go (no other thread sees a handle before it is live):
    // the list's lock is then waited for with a handle's held (below) but a handle's only tried,
    // never waited for, with the list's held.
    h.lock.lock();
    // Opened without the list's lock: the others take the parses they find free meanwhile.
    int count = 0;
    h.doc = open_document(ctx, bytes->data(), bytes->size(), password.c_str(),
                          prepared.empty() ? nullptr : prepared.c_str(), layers.data(),
                          layers.size(), &count);
    h.pdf = h.doc ? pdf_specifics(ctx, h.doc) : nullptr;
    const bool same = h.pdf && !h.pdf->repair_attempted && count >= 0 &&
                      static_cast<std::size_t>(count) == pages;
    if (!same) h.drop(ctx);
    list.lock();
    if (same) {
      live.push_back(&h);
      return h;
    }
    h.lock.unlock();
    grow = false;
  }
  // Every parse busy and no more to be made: wait for one, in turn.
  Handle& wait = *live[next_wait++ % live.size()];
  list.unlock();
  wait.lock.lock();
  return wait;
}

std::shared_ptr<Document> Document::parse(Bytes bytes, const ParseOptions& options) {
  fz_context* ctx = thread_ctx();
  if (!ctx || !bytes) return nullptr;
  int pages = 0;
  const std::string prepared = detail::prepared_password(options.password.c_str());
  fz_document* doc =
      open_document(ctx, bytes->data(), bytes->size(), options.password.c_str(),
                    prepared.empty() ? nullptr : prepared.c_str(), options.layers.data(),
                    options.layers.size(), &pages);
  if (!doc) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  impl->password = options.password;
  impl->prepared = prepared;
  impl->layers = options.layers;
  auto first = std::make_unique<Handle>();
  first->doc = doc;
  first->pdf = pdf_specifics(ctx, doc);
  impl->grow = first->pdf != nullptr && !first->pdf->repair_attempted;
  if (first->pdf) impl->version = first->pdf->version;
  impl->live.push_back(first.get());
  impl->handles.push_back(std::move(first));
  impl->hide_comments = options.hide_comments;
  impl->page_updates = options.page_updates;
  std::size_t count = pages > 0 ? static_cast<std::size_t>(pages) : 0;
  return std::shared_ptr<Document>(new Document(std::move(impl), count));  // private constructor
}

int Document::version() const { return impl_->version; }

namespace {

// The object number the interpreter's page map holds for a page; 0 without a map entry.
int mapped_page(pdf_document* pdf, int number) {
  if (!pdf || !pdf->fwd_page_map || number < 0 || number >= pdf->map_page_count) return 0;
  return pdf->fwd_page_map[number];
}

// The boxes, rotation and user unit of a page object; `page_obj` null: looked up by number.
bool read_geometry(fz_context* ctx, pdf_document* pdf, int page, pdf_obj* page_obj,
                   PageGeometry* out) {
  volatile bool ok = false;
  // A look-up through the interpreter's page map hands back a reference of its own.
  pdf_obj* volatile held = nullptr;
  fz_try(ctx) {
    pdf_obj* obj = page_obj;
    if (!obj) {
      obj = pdf_lookup_page_obj(ctx, pdf, page);
      if (mapped_page(pdf, page)) held = obj;
    }
    fz_rect media = detail::media_box_of(ctx, obj);
    pdf_obj* crop_obj = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(CropBox));
    fz_rect crop = detail::usable_box(ctx, crop_obj) ? pdf_to_rect(ctx, crop_obj) : media;
    // Snapped to the nearest quarter turn, as the interpreter does when it draws the page, so
    // that the raster has the size of the drawing (/Rotate 135 is drawn upside down).
    long long turn = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Rotate)));
    turn %= 360;
    if (turn < 0) turn += 360;
    int rotate = static_cast<int>(90 * ((turn + 45) / 90) % 360);
    pdf_obj* uu = pdf_dict_get(ctx, obj, PDF_NAME(UserUnit));
    float unit = pdf_is_number(ctx, uu) ? pdf_to_real(ctx, uu) : 1.0f;
    if (!(unit > 0.0f) || !std::isfinite(unit)) unit = 1.0f;
    out->media_box = normalised(media);
    out->crop_box = normalised(crop);
    out->user_unit = unit;
    out->rotation = rotate;
    ok = true;
  }
  fz_always(ctx) pdf_drop_obj(ctx, held);
  fz_catch(ctx) ok = false;
  return ok;
}

bool cancelled(const RunControl* control) {
  return control->timed_out || (control->cancel && control->cancel->load(std::memory_order_relaxed));
}

// One annotation object, whether named by reference or given inline.
bool same_object(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  if (a == b) return true;
  if (pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b)) {
    return pdf_to_num(ctx, a) == pdf_to_num(ctx, b) && pdf_to_gen(ctx, a) == pdf_to_gen(ctx, b);
  }
  pdf_obj* ra = pdf_resolve_indirect(ctx, a);
  return ra != nullptr && ra == pdf_resolve_indirect(ctx, b);
}

// Maps the appearance's box, as its /Matrix places it, onto the annotation's /Rect (the PDF
// rule for drawing an appearance stream); a flat box keeps scale 1 on that axis.
fz_matrix appearance_to_rect(fz_rect bbox, fz_matrix form, fz_rect rect) {
  fz_rect box = fz_transform_rect(bbox, form);
  float w = box.x1 - box.x0, h = box.y1 - box.y0;
  float sx = w > 0 ? (rect.x1 - rect.x0) / w : 1.0f;
  float sy = h > 0 ? (rect.y1 - rect.y0) / h : 1.0f;
  return fz_concat(fz_concat(fz_translate(-box.x0, -box.y0), fz_scale(sx, sy)),
                   fz_translate(rect.x0, rect.y0));
}

// The interpreter keeps link annotations out of its annotation list, so their normal appearance
// is drawn here: /AP /N (or its /AS state) as a form XObject fitted to /Rect, unless the
// annotation is hidden, not for viewing, or in a layer that is off.
void run_link(fz_context* ctx, pdf_page* page, pdf_obj* annot, fz_device* dev,
              fz_matrix page_ctm, fz_cookie* cookie) {
  int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
  if (flags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) return;
  pdf_obj* oc = pdf_dict_get(ctx, annot, PDF_NAME(OC));
  if (oc && pdf_is_ocg_hidden(ctx, page->doc, nullptr, "View", oc)) return;
  pdf_obj* ap = pdf_dict_getp(ctx, annot, "AP/N");
  if (!pdf_is_stream(ctx, ap)) {
    pdf_obj* state = pdf_dict_get(ctx, annot, PDF_NAME(AS));
    if (!pdf_is_dict(ctx, ap) || !pdf_is_name(ctx, state)) return;
    ap = pdf_dict_get(ctx, ap, state);
    if (!pdf_is_stream(ctx, ap)) return;
  }
  pdf_obj* rect_obj = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
  if (!pdf_is_array(ctx, rect_obj)) return;
  fz_rect rect = pdf_to_rect(ctx, rect_obj);
  rect = fz_make_rect(fz_min(rect.x0, rect.x1), fz_min(rect.y0, rect.y1), fz_max(rect.x0, rect.x1),
                      fz_max(rect.y0, rect.y1));
  fz_matrix m = appearance_to_rect(pdf_xobject_bbox(ctx, ap), pdf_xobject_matrix(ctx, ap), rect);
  pdf_processor* volatile proc =
      pdf_new_run_processor(ctx, dev, page_ctm, "View", nullptr, nullptr, cookie);
  fz_try(ctx) {
    proc->op_q(ctx, proc);
    proc->op_cm(ctx, proc, m.a, m.b, m.c, m.d, m.e, m.f);
    proc->op_Do_form(ctx, proc, "N", ap, pdf_page_resources(ctx, page));
    proc->op_Q(ctx, proc);
    pdf_close_processor(ctx, proc);
  }
  fz_always(ctx) pdf_drop_processor(ctx, proc);
  fz_catch(ctx) fz_rethrow(ctx);
}

// A fresh operation count and stop request for the next annotation.
void next_stage(fz_device* tick, fz_cookie* cookie) {
  reinterpret_cast<TickDevice*>(tick)->count = 0;
  cookie->abort = 0;
}

// Runs one annotation; a damaged one is left out, never the page.
void run_one(fz_context* ctx, pdf_annot* annot, fz_device* tick, fz_cookie* cookie) {
  next_stage(tick, cookie);
  fz_try(ctx) pdf_run_annot(ctx, annot, tick, fz_identity, cookie);
  fz_catch(ctx) {}
}

// The interpreter sets its own "sign here" mark in place of the stored appearance of an unsigned
// signature field; the field's own appearance (its frame) is drawn instead when the file has one.
bool stored_unsigned_signature(fz_context* ctx, pdf_page* page, pdf_annot* widget) {
  pdf_obj* obj = pdf_annot_obj(ctx, widget);
  if (!pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(FT)), PDF_NAME(Sig)))
    return false;
  pdf_obj* ap = pdf_dict_getp(ctx, obj, "AP/N");
  return pdf_is_stream(ctx, ap) && !pdf_is_local_object(ctx, page->doc, ap) &&
         !pdf_signature_is_signed(ctx, page->doc, obj);
}

// Runs one widget, an unsigned signature field by its stored appearance.
void run_widget(fz_context* ctx, pdf_page* page, pdf_annot* widget, fz_device* tick,
                fz_matrix page_ctm, fz_cookie* cookie) {
  volatile bool stored = false;
  fz_try(ctx) stored = stored_unsigned_signature(ctx, page, widget);
  fz_catch(ctx) {}
  if (!stored) return run_one(ctx, widget, tick, cookie);
  next_stage(tick, cookie);
  fz_try(ctx) run_link(ctx, page, pdf_annot_obj(ctx, widget), tick, page_ctm, cookie);
  fz_catch(ctx) {}
}

// The page's annotations in /Annots order. The interpreter lists annotations and widgets apart
// and leaves links out; the walk merges its two lists back into page order and draws each link
// where it stands. With comment hiding only links and widgets are drawn.
void run_annotations(fz_context* ctx, pdf_page* page, fz_device* tick, fz_cookie* cookie,
                     bool hide_comments, RunControl* control) {
  pdf_annot* annot = pdf_first_annot(ctx, page);
  pdf_annot* widget = pdf_first_widget(ctx, page);
  auto shown = [&](pdf_annot* a) {
    return !hide_comments || pdf_annot_type(ctx, a) == PDF_ANNOT_LINK ||
           pdf_annot_type(ctx, a) == PDF_ANNOT_WIDGET;
  };
  fz_matrix page_ctm = fz_identity;
  pdf_page_transform(ctx, page, nullptr, &page_ctm);
  pdf_obj* list = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
  int n = pdf_array_len(ctx, list);
  for (int i = 0; i < n && !cancelled(control); ++i) {
    pdf_obj* entry = pdf_array_get(ctx, list, i);
    if (annot && same_object(ctx, pdf_annot_obj(ctx, annot), entry)) {
      if (shown(annot)) run_one(ctx, annot, tick, cookie);
      annot = pdf_next_annot(ctx, annot);
    } else if (widget && same_object(ctx, pdf_annot_obj(ctx, widget), entry)) {
      run_widget(ctx, page, widget, tick, page_ctm, cookie);
      widget = pdf_next_widget(ctx, widget);
    } else if (pdf_name_eq(ctx, pdf_dict_get(ctx, entry, PDF_NAME(Subtype)), PDF_NAME(Link))) {
      next_stage(tick, cookie);
      fz_try(ctx) run_link(ctx, page, entry, tick, page_ctm, cookie);
      fz_catch(ctx) {}
    }
  }
  // whatever the walk did not meet still draws, after the rest
  for (; annot && !cancelled(control); annot = pdf_next_annot(ctx, annot))
    if (shown(annot)) run_one(ctx, annot, tick, cookie);
  for (; widget && !cancelled(control); widget = pdf_next_widget(ctx, widget))
    run_widget(ctx, page, widget, tick, page_ctm, cookie);
}

// fz_load_page. A look-up through the interpreter's page map hands back one reference to the
// page object more than it takes back; that reference is returned here, or the page object
// would outlive its document. The count is read before and after, so a page that was open
// already (found without a look-up) is left alone.
fz_page* load_page(fz_context* ctx, fz_document* doc, int number) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  const int mapped = mapped_page(pdf, number);
  if (!mapped) return fz_load_page(ctx, doc, number);
  pdf_obj* object = pdf_load_object(ctx, pdf, mapped);
  const int before = pdf_obj_refs(ctx, object);
  fz_page* volatile page = nullptr;
  fz_try(ctx) page = fz_load_page(ctx, doc, number);
  fz_always(ctx) {
    if (page && pdf_obj_refs(ctx, object) == before + 2) pdf_drop_obj(ctx, object);
    pdf_drop_obj(ctx, object);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return page;
}

// Runs the page through a counting device into a device that keeps the calls; false on failure.
// Needs the document (the caller holds its lock); the display list is made from the kept calls
// afterwards, without it.
bool interpret_page(fz_context* ctx, fz_document* doc, int number, bool hide_comments,
                    RunControl* control, fz_device** out, fz_rect* bounds, PageGeometry* geometry,
                    bool* geometry_read) {
  fz_page* volatile page = nullptr;
  fz_device* volatile dev = nullptr;
  fz_device* volatile tick = nullptr;
  fz_cookie cookie = {};
  volatile bool ok = false;
  detail::HookReport report;
  detail::HookReport* const outer = detail::report_hooks_to(&report);
  detail::GlyphBoxScope boxes(ctx);
  detail::GlyphWidthScope widths(ctx);
  fz_try(ctx) {
    page = load_page(ctx, doc, number);
    *bounds = fz_bound_page(ctx, page);
    dev = detail::new_deferred_device(ctx);
    std::uint64_t limit = g_operation_limit.load(std::memory_order_relaxed);
    tick = new_tick_device(ctx, dev, &cookie, control, limit);
    pdf_page* ppage = pdf_page_from_fz_page(ctx, page);
    // The loaded page is the object a look-up by number finds; reading it here saves a second
    // walk of the page tree.
    if (ppage && geometry)
      *geometry_read = read_geometry(ctx, ppage->doc, number, ppage->obj, geometry);
    if (ppage) {
      pdf_run_page_contents(ctx, ppage, tick, fz_identity, &cookie);
      if (!cancelled(control)) run_annotations(ctx, ppage, tick, &cookie, hide_comments, control);
    } else {
      fz_run_page(ctx, page, tick, fz_identity, &cookie);
    }
    fz_close_device(ctx, tick);
    fz_close_device(ctx, dev);
    ok = !cancelled(control);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, tick);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) ok = false;
  detail::report_hooks_to(outer);
  control->tree_loop = control->tree_loop || report.tree_loop;
  control->refused_content = control->refused_content || report.refused_content;
  control->truncated = control->truncated || report.image_refused;
  if (!ok) {
    fz_drop_device(ctx, dev);
    return false;
  }
  *out = dev;
  return true;
}

// The display list of a page's kept calls; null on failure. The kept calls are dropped.
fz_display_list* list_of(fz_context* ctx, fz_device* kept, fz_rect bounds) {
  fz_display_list* volatile list = nullptr;
  detail::GlyphBoxScope boxes(ctx);
  fz_try(ctx) list = detail::play_into_list(ctx, kept, bounds);
  fz_always(ctx) fz_drop_device(ctx, kept);
  fz_catch(ctx) list = nullptr;
  return list;
}

bool draw_list(fz_context* ctx, fz_display_list* list, float scale, int x, int y, int w, int h,
               unsigned char* samples, RunControl* control) {
  fz_pixmap* volatile pix = nullptr;
  fz_device* volatile dev = nullptr;
  fz_device* volatile tick = nullptr;
  fz_cookie cookie = {};
  volatile bool ok = false;
  detail::HookReport report;
  detail::HookReport* const outer = detail::report_hooks_to(&report);
  fz_try(ctx) {
    pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), w, h, nullptr, 1, w * 4, samples);
    pix->x = x;
    pix->y = y;
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    tick = new_tick_device(ctx, dev, &cookie, control, 0);
    fz_run_display_list(ctx, list, tick, fz_scale(scale, scale), fz_infinite_rect, &cookie);
    fz_close_device(ctx, tick);
    fz_close_device(ctx, dev);
    ok = !(control->cancel && control->cancel->load()) && !control->timed_out;
  }
  fz_always(ctx) {
    fz_drop_device(ctx, tick);
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) ok = false;
  detail::report_hooks_to(outer);
  control->truncated = control->truncated || report.image_refused;
  return ok;
}

// Facts of one glyph of one font, remembered for the rest of a run: a page shows few distinct
// glyphs many times, and each look-up of the interpreter takes a process-wide lock.
struct Measured {
  fz_font* font;
  int gid;
  int wmode;
  bool advance_known;  // false: looking the advance up failed
  bool width_known;    // the outline box was looked up (only when the advance is no use)
  double advance;
  double outline_width;
};

// A direct-mapped table of Measured; plain data, so it may live across fz_try.
struct MeasureCache {
  static constexpr std::size_t size = 1024;
  Measured slots[size];
  bool used[size];
};

// Glyphs of one span gathered for the sink, which takes them a run at a time: a call per glyph
// left the capture loop's values on the stack across every call.
struct GlyphRun {
  static constexpr int size = 64;
  PaintedGlyph glyphs[size];
  char32_t chars[size];  // the text of each glyph of one character
};

// Glyph capture: each painted glyph of fill, stroke and invisible text goes to the sink.
struct GlyphDevice {
  fz_device super;
  GlyphSink* sink;
  MeasureCache* cache;
  // The facts of the span last announced to the sink; valid once `announced`.
  PaintedSpan* span;
  bool announced;
  GlyphRun* run;
  std::u32string* joined;  // the text of a glyph with items joined onto it
  // The Type 3 font whose extent the span record holds (the extent is worked out per font).
  const fz_font* extent_font;
};

template <typename T>
bool same_bits(const T& x, const T& y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

bool same_bits(const Matrix& x, const Matrix& y) {
  return same_bits(x.a, y.a) && same_bits(x.b, y.b) && same_bits(x.c, y.c) &&
         same_bits(x.d, y.d) && same_bits(x.e, y.e) && same_bits(x.f, y.f);
}

// Tells the sink of the span's facts unless they are those it was told last: most texts of a
// page repeat one span's matrices, and the sink works out what follows from them once per span.
void announce(GlyphDevice* gd, const PaintedSpan& s) noexcept {
  PaintedSpan& last = *gd->span;
  if (gd->announced && s.type3 == last.type3 && s.vertical == last.vertical &&
      same_bits(s.type3_descent, last.type3_descent) &&
      same_bits(s.type3_ascent, last.type3_ascent) && same_bits(s.transform, last.transform) &&
      same_bits(s.glyph_transform, last.glyph_transform)) {
    return;
  }
  last = s;
  gd->announced = true;
  try {
    gd->sink->begin_span(s);
  } catch (...) {
    // a failing receiver loses the span, never the interpreter's frames
  }
}

// Sends the first `count` glyphs of the run.
void deliver(GlyphDevice* gd, int count) noexcept {
  if (count == 0) return;
  try {
    gd->sink->draw_glyphs(std::span<const PaintedGlyph>(gd->run->glyphs, count));
  } catch (...) {
    // a failing receiver loses the glyphs, never the interpreter's frames
  }
}

bool look_up_advance(fz_context* ctx, fz_font* font, int gid, int wmode, double* advance) {
  volatile bool ok = false;
  fz_try(ctx) {
    *advance = fz_advance_glyph(ctx, font, gid, wmode) * 1000.0;
    ok = true;
  }
  fz_catch(ctx) {}
  return ok;
}

void look_up_width(fz_context* ctx, fz_font* font, int gid, double* width) {
  fz_try(ctx) {
    fz_rect bb = fz_bound_glyph(ctx, font, gid, fz_identity);
    if (!fz_is_empty_rect(bb)) *width = (bb.x1 - bb.x0) * 1000.0;
  }
  fz_catch(ctx) {}
}

// Fills a slot of the cache with a glyph's advance. Out of line, as is the look-up of its width:
// a page's glyphs nearly all find theirs, and the capture loop keeps its values in registers.
[[gnu::noinline]] void fill(fz_context* ctx, Measured& m, bool& used, fz_font* font, int gid,
                            int wmode) {
  used = true;
  m.font = font;
  m.gid = gid;
  m.wmode = wmode;
  m.advance = -1;
  m.outline_width = 0;
  m.width_known = false;
  m.advance_known = look_up_advance(ctx, font, gid, wmode, &m.advance);
}

[[gnu::noinline]] void look_up_width(fz_context* ctx, Measured& m) {
  look_up_width(ctx, m.font, m.gid, &m.outline_width);
  m.width_known = true;
}

// What a glyph's font and writing mode add to where the cache keeps it: worked out once for the
// glyphs of a span, as measure() takes it.
std::uintptr_t font_key(const fz_font* font, int wmode) {
  const std::uintptr_t h = reinterpret_cast<std::uintptr_t>(font) >> 4;
  return (h * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uintptr_t>(wmode) << 20);
}

// The advance (-1 when the look-up fails) and, only where the advance cannot serve (an outline
// glyph whose advance is not a positive number), the width of the outline's box (0 when none).
void measure(fz_context* ctx, MeasureCache* cache, std::uintptr_t font_key, fz_font* font, int gid,
             int wmode, bool type3, double* advance, double* width) {
  const std::uintptr_t h = font_key ^ static_cast<std::uintptr_t>(gid);
  Measured& m = cache->slots[(h ^ (h >> 29)) & (MeasureCache::size - 1)];
  bool& used = cache->used[(h ^ (h >> 29)) & (MeasureCache::size - 1)];
  if (!used || m.font != font || m.gid != gid || m.wmode != wmode) [[unlikely]]
    fill(ctx, m, used, font, gid, wmode);
  *advance = m.advance;
  *width = 0;
  if (!m.advance_known || type3 || (std::isfinite(m.advance) && m.advance > 0)) [[likely]] return;
  if (!m.width_known) look_up_width(ctx, m);
  *width = m.outline_width;
}

// Type 3 glyphs are drawn in a space of the font's own choosing, so how tall its em is cannot be
// read off the font: its box is often far too large or empty. Its advances say it: a typical
// glyph is about half an em wide, so the em is taken as twice the median advance.
void type3_extent(const fz_font* font, double* descent, double* ascent) {
  constexpr double typical_width = 0.5;                     // of an em
  constexpr double min_em = 1e-3, max_em = 1e4;             // ems of text space: beyond, no font
  constexpr double em_descent = -200.0, em_ascent = 800.0;  // thousandths of an em
  *descent = *ascent = 0;
  if (!font || !font->t3widths) return;
  std::array<float, 256> widths;
  std::size_t n = 0;
  for (int i = 0; i < 256; ++i) {
    const float w = font->t3widths[i];
    if (std::isfinite(w) && w > 0) widths[n++] = w;
  }
  if (n == 0) return;
  std::nth_element(widths.begin(), widths.begin() + n / 2, widths.begin() + n);
  const double em = widths[n / 2] / typical_width;
  if (!(em >= min_em && em <= max_em)) return;
  *descent = em * em_descent;
  *ascent = em * em_ascent;
}

// The text of the first item and those joined onto it, `items` in all, in `t`: the code's
// character (when it has one) and the characters of the joined ones; none when it continues the
// glyph before.
[[gnu::noinline]] std::u32string_view joined_text(std::u32string& t, bool continues, bool own,
                                                  const fz_text_item* items, int count) noexcept {
  t.clear();
  if (continues) return t;
  try {
    if (own) t.push_back(static_cast<char32_t>(items[0].ucs));
    for (int k = 1; k < count; ++k)
      if (items[k].ucs >= 0) t.push_back(static_cast<char32_t>(items[k].ucs));
  } catch (...) {
  }
  return t;
}

void capture(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  auto* gd = reinterpret_cast<GlyphDevice*>(dev);
  PaintedSpan s = *gd->span;  // the extent of the last Type 3 font stays with it
  s.transform = Matrix{ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
  GlyphRun& run = *gd->run;
  int n = 0;  // the glyphs gathered in the run
  for (const fz_text_span* span = text->head; span; span = span->next) {
    const fz_font* f = span->font;
    const bool type3 = fz_font_t3_procs(ctx, span->font) != nullptr;
    s.type3 = type3;
    if (!type3) {
      s.type3_descent = s.type3_ascent = 0;
      gd->extent_font = nullptr;
    } else if (f != gd->extent_font) {
      gd->extent_font = f;
      type3_extent(f, &s.type3_descent, &s.type3_ascent);
    }
    s.vertical = span->wmode != 0;
    const fz_matrix& m = span->trm;
    s.glyph_transform = Matrix{m.a / 1000.0, m.b / 1000.0, m.c / 1000.0, m.d / 1000.0, 0, 0};
    announce(gd, s);
    // A plain read of the font's own table: no look-up, no lock.
    const short* widths = type3 ? nullptr : f->width_table;
    const int width_count = widths ? f->width_count : 0;
    const int wmode = span->wmode;
    const std::uintptr_t key = font_key(f, wmode);
    const fz_text_item* const items = span->items;
    const int len = span->len;
    for (int i = 0; i < len; ++i) {
      const fz_text_item& it = items[i];
      if (it.gid < 0) continue;  // joined onto the glyph before it below
      PaintedGlyph& g = run.glyphs[n];
      measure(ctx, gd->cache, key, span->font, it.gid, wmode, type3, &g.advance,
              &g.outline_width);
      g.document_width = it.gid < width_count ? static_cast<double>(widths[it.gid]) : 0.0;
      g.x = it.x;
      g.y = it.y;
      const int ucs = it.ucs;
      g.continues = ucs == detail::continuation_mark;
      const bool own = !g.continues && ucs >= 0 && ucs != FZ_REPLACEMENT_CHARACTER;
      int j = i + 1;
      while (j < len && items[j].gid < 0) ++j;
      if (j == i + 1) {
        run.chars[n] = static_cast<char32_t>(ucs);
        g.text = own ? std::u32string_view(&run.chars[n], 1) : std::u32string_view();
        if (++n == GlyphRun::size) {
          deliver(gd, n);
          n = 0;
        }
        continue;
      }
      // Sent at once: the next glyph with joined items writes over their text.
      g.text = joined_text(*gd->joined, g.continues, own, items + i, j - i);
      deliver(gd, n + 1);
      n = 0;
    }
    deliver(gd, n);  // the next span's facts come before its glyphs
    n = 0;
  }
}

void g_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                 fz_colorspace*, const float*, float, fz_color_params) {
  capture(ctx, dev, text, ctm);
}
void g_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                   fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  capture(ctx, dev, text, ctm);
}
void g_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  capture(ctx, dev, text, ctm);
}
// Clip-only text (mode 7), and text filled or stroked with a pattern, which the interpreter sends
// as a text clip followed by the fill: a reader sees it, so it is text. Text that both paints and
// clips (modes 4 to 6) arrives twice and is kept once, as fill-and-stroke text is.
void g_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  capture(ctx, dev, text, ctm);
}
void g_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                        const fz_stroke_state*, fz_matrix ctm, fz_rect) {
  capture(ctx, dev, text, ctm);
}

void glyphs_of(fz_context* ctx, fz_display_list* list, MeasureCache* cache, PaintedSpan* span,
               GlyphRun* run, std::u32string* joined, GlyphSink* sink) {
  fz_device* volatile dev = nullptr;
  fz_try(ctx) {
    auto* gd = static_cast<GlyphDevice*>(
        static_cast<void*>(fz_new_device_of_size(ctx, sizeof(GlyphDevice))));
    gd->sink = sink;
    gd->cache = cache;
    gd->span = span;
    gd->announced = false;
    gd->run = run;
    gd->joined = joined;
    gd->extent_font = nullptr;
    gd->super.fill_text = g_fill_text;
    gd->super.stroke_text = g_stroke_text;
    gd->super.ignore_text = g_ignore_text;
    gd->super.clip_text = g_clip_text;
    gd->super.clip_stroke_text = g_clip_stroke_text;
    dev = &gd->super;
    fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  fz_catch(ctx) {}
}

}  // namespace

std::optional<PageGeometry> Document::geometry(std::size_t page) {
  fz_context* ctx = thread_ctx();
  if (!ctx || page >= page_count_) return std::nullopt;
  Handle& h = impl_->acquire(ctx, page_count_);
  std::lock_guard guard(h.lock, std::adopt_lock);
  PageGeometry g;
  if (!h.pdf || !read_geometry(ctx, h.pdf, static_cast<int>(page), nullptr, &g))
    return std::nullopt;
  return g;
}

std::shared_ptr<const DisplayList> Document::record(std::size_t page, RunControl& control,
                                                    std::optional<PageGeometry>* geometry) {
  fz_context* ctx = thread_ctx();
  if (!ctx || page >= page_count_) return nullptr;
  fz_device* kept = nullptr;
  fz_rect bounds{};
  {
    Handle& h = impl_->acquire(ctx, page_count_);
    std::lock_guard guard(h.lock, std::adopt_lock);
    if (h.page_map && h.pdf->repair_attempted) h.drop_page_map(ctx);
    // The map is made at the second page, so that the first one is not kept waiting for it: not
    // when the first page is run again (its image after its text, say).
    if (!h.map_tried && h.first_run && *h.first_run != page) {
      h.map_tried = true;
      h.load_page_map(ctx, static_cast<int>(page_count_));
    }
    if (!h.first_run) h.first_run = page;
    if (impl_->page_updates && h.pdf) {
      if (h.updated.size() != page_count_) h.updated.assign(page_count_, false);
      if (!h.updated[page]) {
        h.updated[page] = true;
        std::lock_guard updates(impl_->updates_lock);
        detail::update_page_objects(ctx, h.pdf, static_cast<int>(page), *impl_->page_updates);
      }
    }
    if (h.pdf) detail::keep_index_ahead(ctx, h.pdf);
    PageGeometry g;
    bool read = false;
    bool recorded = interpret_page(ctx, h.doc, static_cast<int>(page), impl_->hide_comments,
                                   &control, &kept, &bounds, geometry && h.pdf ? &g : nullptr,
                                   &read);
    // A parse that needed repair meanwhile: no further parse is made, as a new one would repair
    // again.
    if (h.pdf && h.pdf->repair_attempted) impl_->repaired.store(true);
    if (geometry && read) *geometry = g;
    if (!recorded) return nullptr;
  }
  fz_display_list* list = list_of(ctx, kept, bounds);
  if (!list) return nullptr;
  return std::make_shared<const DisplayList>(list);
}

bool rasterise(const DisplayList& list, float scale, std::uint32_t x, std::uint32_t y,
               std::uint32_t width, std::uint32_t height, std::span<std::uint32_t> pixels,
               RunControl& control) {
  fz_context* ctx = thread_ctx();
  constexpr std::uint32_t max_int = 0x7fffffff;
  if (!ctx || width == 0 || height == 0 || x > max_int || y > max_int || width > 65536 ||
      height > 65536 || pixels.size() < std::size_t{width} * height) {
    return false;
  }
  return draw_list(ctx, list.get(), scale, static_cast<int>(x), static_cast<int>(y),
                   static_cast<int>(width), static_cast<int>(height),
                   reinterpret_cast<unsigned char*>(pixels.data()), &control);
}

void run_glyphs(const DisplayList& list, GlyphSink& sink) {
  fz_context* ctx = thread_ctx();
  if (!ctx) return;
  // The fonts the cache names stay alive while the list holds them, so it serves one run only.
  // Only the slots' flags need clearing: a slot is read after it is filled.
  auto cache = std::make_unique_for_overwrite<MeasureCache>();
  std::fill(std::begin(cache->used), std::end(cache->used), false);
  PaintedSpan span;
  GlyphRun run;
  std::u32string joined;
  glyphs_of(ctx, list.get(), cache.get(), &span, &run, &joined, &sink);
}

}  // namespace folvex_platform::mupdf
