// Opening a file with the interpreter for its password answer, version and page geometry. MuPDF
// reports errors by longjmp: no object with a destructor lives across an fz_try here.
#include "folvex/platform/mupdf_probe.h"
#include "passwords.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>

#include "contexts.h"
#include "page_box.h"

namespace folvex_platform::mupdf {

namespace {

constexpr float max_user_unit = 75000.0f; // larger units make page sizes meaningless

// A context of this thread's own for probing; nothing is shared with the render contexts.
fz_context *probe_ctx() {
  thread_local detail::ContextPtr ctx = [] {
    fz_context *c = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    detail::silence(c);
    return detail::ContextPtr(c);
  }();
  return ctx.get();
}

Box normalised(fz_rect r) {
  Box b;
  b.left = std::fmin(r.x0, r.x1);
  b.right = std::fmax(r.x0, r.x1);
  b.bottom = std::fmin(r.y0, r.y1);
  b.top = std::fmax(r.y0, r.y1);
  return b;
}

enum class Opened { Ok, Invalid, Password };

// Opens and authenticates; the document is returned through `out`. Plain C state only.
Opened open_pdf(fz_context *ctx, const std::uint8_t *data, std::size_t size, const char *password,
                const char *prepared, pdf_document **out, int *version, int *pages) {
  pdf_document *volatile doc = nullptr;
  fz_stream *volatile stm = nullptr;
  volatile Opened result = Opened::Ok;
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = pdf_open_document_with_stream(ctx, stm);
    if (pdf_needs_password(ctx, doc) && !detail::authenticate(ctx, doc, password, prepared)) {
      result = Opened::Password;
    } else {
      *version = doc->version;
      *pages = pdf_count_pages(ctx, doc);
    }
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    return Opened::Invalid;
  }
  if (result != Opened::Ok) {
    pdf_drop_document(ctx, doc);
    return result;
  }
  *out = doc;
  return Opened::Ok;
}

void read_geometry(fz_context *ctx, pdf_obj *obj, PageGeometry *out) {
  fz_rect media = detail::media_box_of(ctx, obj);
  pdf_obj *crop_obj = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(CropBox));
  fz_rect crop = detail::usable_box(ctx, crop_obj) ? pdf_to_rect(ctx, crop_obj) : media;
  int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Rotate)));
  pdf_obj *uu = pdf_dict_get(ctx, obj, PDF_NAME(UserUnit));
  out->media_box = normalised(media);
  out->crop_box = normalised(crop);
  out->user_unit =
      probe_user_unit(pdf_is_number(ctx, uu) ? std::optional(pdf_to_real(ctx, uu)) : std::nullopt);
  out->rotation = probe_rotation(rotate);
}

// What a page-tree node is: a page (its geometry written to `geometry`), a node with kids (their
// object numbers written to `kids`, the node itself kept in `held`), or unreadable (also when a
// kid is not an indirect object or there are more than max_kids).
enum class NodeKind { Page, Pages, Broken };

NodeKind read_node(fz_context *ctx, pdf_document *doc, int num, int *kids, int max_kids,
                   int *count, PageGeometry *geometry, pdf_obj **held) {
  pdf_obj *volatile node = nullptr;
  volatile NodeKind kind = NodeKind::Broken;
  fz_try(ctx) {
    node = pdf_load_object(ctx, doc, num);
    pdf_obj *list = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!pdf_is_dict(ctx, node)) {
      kind = NodeKind::Broken;
    } else if (!pdf_is_array(ctx, list)) {
      kind = NodeKind::Page;
    } else {
      int n = pdf_array_len(ctx, list);
      if (n > max_kids)
        fz_throw(ctx, FZ_ERROR_GENERIC, "too many kids");
      for (int i = 0; i < n; ++i) {
        pdf_obj *kid = pdf_array_get(ctx, list, i);
        if (!pdf_is_indirect(ctx, kid))
          fz_throw(ctx, FZ_ERROR_GENERIC, "direct kid");
        kids[i] = pdf_to_num(ctx, kid);
      }
      *count = n;
      kind = NodeKind::Pages;
      *held = pdf_keep_obj(ctx, node);
    }
  }
  fz_always(ctx) {
    if (kind != NodeKind::Page)
      pdf_drop_obj(ctx, node);
  }
  fz_catch(ctx) return NodeKind::Broken;
  if (kind == NodeKind::Page) {
    // A page found but unreadable gets a zero box.
    fz_try(ctx) read_geometry(ctx, node, geometry);
    fz_always(ctx) pdf_drop_obj(ctx, node);
    fz_catch(ctx) *geometry = PageGeometry{};
  }
  return kind;
}

int pages_root(fz_context *ctx, pdf_document *doc) {
  volatile int num = 0;
  fz_try(ctx) {
    pdf_obj *pages = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    num = pdf_is_indirect(ctx, pages) ? pdf_to_num(ctx, pages) : 0;
  }
  fz_catch(ctx) num = 0;
  return num;
}

// Every page's geometry in document order, or nothing when the tree is not a plain tree of
// indirect nodes holding exactly the pages the interpreter counts. Page objects are let go every
// so many pages, so that a large file's pages do not all stay parsed at once (fresh memory is
// most of such a walk's time); the inner nodes stay, since each page looks its inherited entries
// up through them.
std::optional<std::vector<PageGeometry>> walk_pages(fz_context *ctx, pdf_document *doc,
                                                    int expected) {
  constexpr std::size_t release_every = 1024; // pages
  const int root = pages_root(ctx, doc);
  if (root <= 0 || expected <= 0)
    return std::nullopt;
  struct Held {
    fz_context *ctx;
    std::vector<pdf_obj *> nodes;
    ~Held() {
      for (pdf_obj *node : nodes)
        pdf_drop_obj(ctx, node);
    }
  } held{ctx, {}};
  std::vector<PageGeometry> pages;
  std::vector<int> stack{root};
  std::unordered_set<int> seen;
  std::vector<int> kids(1024);
  while (!stack.empty()) {
    const int num = stack.back();
    stack.pop_back();
    if (!seen.insert(num).second)
      return std::nullopt;
    int count = 0;
    PageGeometry geometry;
    pdf_obj *node = nullptr;
    NodeKind kind = NodeKind::Broken;
    for (;;) {
      kind = read_node(ctx, doc, num, kids.data(), static_cast<int>(kids.size()), &count,
                       &geometry, &node);
      if (kind != NodeKind::Broken || kids.size() > static_cast<std::size_t>(expected))
        break;
      kids.resize(kids.size() * 4); // retried with room for a larger "Kids"
    }
    if (node)
      held.nodes.push_back(node);
    if (kind == NodeKind::Broken)
      return std::nullopt;
    if (kind == NodeKind::Page) {
      pages.push_back(geometry);
      if (pages.size() > static_cast<std::size_t>(expected))
        return std::nullopt;
      if (pages.size() % release_every == 0)
        pdf_clear_xref(ctx, doc); // drops only what nothing else holds
      continue;
    }
    for (int i = count; i-- > 0;)
      stack.push_back(kids[i]);
  }
  if (pages.size() != static_cast<std::size_t>(expected))
    return std::nullopt;
  return pages;
}

// One page's boxes, rotation and user unit by the interpreter's own lookup of the index. False
// when the page cannot be found; a page found but unreadable gets a zero box.
bool read_page(fz_context *ctx, pdf_document *doc, int index, PageGeometry *out) {
  pdf_obj *volatile obj = nullptr;
  volatile bool found = false;
  fz_try(ctx) {
    obj = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc, index));
    found = true;
    read_geometry(ctx, obj, out);
  }
  fz_always(ctx) pdf_drop_obj(ctx, obj);
  fz_catch(ctx) { *out = PageGeometry{}; }
  return found;
}

} // namespace

// The interpreter's own snapping of /Rotate to a quarter turn.
int probe_rotation(long long rotate) {
  if (rotate < 0)
    rotate = 360 - ((-rotate) % 360);
  if (rotate >= 360)
    rotate %= 360;
  rotate = 90 * ((rotate + 45) / 90);
  return rotate >= 360 ? 0 : static_cast<int>(rotate);
}

float probe_user_unit(std::optional<float> unit) {
  if (!unit || !std::isfinite(*unit) || *unit < 1.0f)
    return 1.0f;
  return std::fmin(*unit, max_user_unit);
}

std::expected<ProbeResult, ProbeFailure> probe(std::span<const std::uint8_t> bytes,
                                               const std::string &password) {
  fz_context *ctx = probe_ctx();
  if (!ctx)
    return std::unexpected(ProbeFailure::Invalid);
  pdf_document *doc = nullptr;
  int version = 17, pages = 0;
  const std::string prepared = detail::prepared_password(password.c_str());
  switch (open_pdf(ctx, bytes.data(), bytes.size(), password.c_str(),
                   prepared.empty() ? nullptr : prepared.c_str(), &doc, &version, &pages)) {
  case Opened::Invalid:
    return std::unexpected(ProbeFailure::Invalid);
  case Opened::Password:
    return std::unexpected(ProbeFailure::PasswordProtected);
  case Opened::Ok:
    break;
  }
  struct Close {
    fz_context *ctx;
    void operator()(pdf_document *d) const { pdf_drop_document(ctx, d); }
  };
  const std::unique_ptr<pdf_document, Close> open(doc, Close{ctx});
  ProbeResult result;
  result.major = version / 10;
  result.minor = version % 10;
  // The interpreter's lookup of a page by index walks the tree each time: a plain tree is
  // walked once instead, and only a damaged one is left to the interpreter page by page.
  if (auto walked = walk_pages(ctx, doc, pages)) {
    result.pages = std::move(*walked);
    return result;
  }
  // The page count is the tree root's /Count, which the file may inflate: pages are taken while
  // the interpreter finds them, so memory and time follow the pages that exist.
  for (int i = 0; i < pages; ++i) {
    PageGeometry geometry;
    if (!read_page(ctx, doc, i, &geometry))
      break;
    result.pages.push_back(geometry);
  }
  return result;
}

} // namespace folvex_platform::mupdf
