/*
 * Records MuPDF device calls into a growable array and replays them later into a display list.
 * new_deferred_device hooks one recorder to each device callback it handles; a recorder takes a
 * zeroed slot from add, copies the plain arguments by value and takes its own reference to the
 * objects. play_into_list then walks the array in call order and hands each record to play, which
 * makes the matching MuPDF call on a list device. Replaying gives up none of the references, so
 * they last until d_drop runs with the device.
 */
#include "deferred_list.h"

#include <cstring>

namespace folvex_platform::mupdf::detail {

namespace {

// A value ties a recorder to its case in play. The switch there has no default, so a kind added
// here without a case would be recorded and then silently replayed as nothing; it also needs its
// callback set in new_deferred_device.
enum class Call : unsigned char {
  FillPath,
  StrokePath,
  ClipPath,
  ClipStrokePath,
  FillText,
  StrokeText,
  ClipText,
  ClipStrokeText,
  IgnoreText,
  FillShade,
  FillImage,
  FillImageMask,
  ClipImageMask,
  PopClip,
  BeginMask,
  EndMask,
  BeginGroup,
  EndGroup,
  BeginTile,
  EndTile,
  RenderFlags,
  DefaultColorspaces,
  BeginLayer,
  EndLayer,
};

// One call with its arguments; plain data, as it lives in memory MuPDF allocates.
struct Kept {
  Call call;
  // The three flags mean different things per call, so a recorder and its case in play must agree
  // on the slot. For RenderFlags, flag_a holds set and flag_b holds clear.
  int flag_a;  // even_odd, luminosity, isolated, set, id
  int flag_b;  // knockout, clear
  int flag_c;  // blend mode
  float alpha;
  float xstep, ystep;
  fz_matrix ctm;
  fz_rect rect;  // scissor or area
  fz_rect view;
  fz_color_params params;
  // From here to name, a pointer is either null or owned by this record: a reference taken when
  // the call was recorded, or for name a private copy. d_drop relies on this and releases them
  // without looking at the kind of call.
  fz_path* path;
  fz_text* text;
  fz_stroke_state* stroke;
  fz_shade* shade;
  fz_image* image;
  fz_colorspace* colorspace;
  fz_default_colorspaces* defaults;
  char* name;
  // Stored inline, so the caller's colour array need not outlive the call. Entries past the colour
  // space's component count stay zero.
  float color[FZ_MAX_COLORS];
};

// count never exceeds capacity, and calls is null while capacity is 0.
struct DeferredDevice {
  // Must stay the first member: MuPDF hands the callbacks an fz_device pointer, and deferred casts
  // that same address back to the whole struct.
  fz_device super;
  Kept* calls;
  int count;
  int capacity;
};

DeferredDevice* deferred(fz_device* dev) { return reinterpret_cast<DeferredDevice*>(dev); }

// A cleared slot at the end of the list; throws when memory runs out.
Kept& add(fz_context* ctx, fz_device* dev, Call call) {
  // The returned reference points into the array, so it holds only until the next add, which may
  // move the block.
  DeferredDevice* d = deferred(dev);
  // Capacity doubles when full: 0 becomes 64, then 128, then 256, so the 65th call causes the
  // second allocation.
  if (d->count == d->capacity) {
    const int capacity = d->capacity ? d->capacity * 2 : 64;
    d->calls = static_cast<Kept*>(
        fz_realloc_array(ctx, d->calls, static_cast<size_t>(capacity), Kept));
    // Set only after the reallocation has succeeded. If that throws, calls, count and capacity
    // still describe the old block and d_drop can release it.
    d->capacity = capacity;
  }
  Kept& k = d->calls[d->count++];
  // The memory comes uninitialised, and the slot is already counted. Zeroing it at once means that
  // a recorder which throws halfway leaves null pointers for d_drop, not garbage.
  std::memset(&k, 0, sizeof k);
  k.call = call;
  return k;
}

// Keeps the colour space and as many floats as it has components, for example 3 for an RGB space.
// With a null space or a null colour nothing is copied and the slot's zeros remain; the bound on n
// keeps the copy inside the fixed array.
void keep_color(Kept& k, fz_context* ctx, fz_colorspace* cs, const float* color) {
  k.colorspace = fz_keep_colorspace(ctx, cs);
  const int n = cs ? fz_colorspace_n(ctx, cs) : 0;
  if (color && n > 0 && n <= FZ_MAX_COLORS) std::memcpy(k.color, color, sizeof(float) * n);
}

// The pattern the other recorders follow: add a slot, take references, copy the values. Nothing is
// drawn or measured here.
void d_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int eo, fz_matrix ctm,
                 fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::FillPath);
  k.path = fz_keep_path(ctx, path);
  k.flag_a = eo;
  k.ctm = ctm;
  keep_color(k, ctx, cs, color);
  k.alpha = alpha;
  k.params = cp;
}
void d_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                   const fz_stroke_state* st, fz_matrix ctm, fz_colorspace* cs, const float* color,
                   float alpha, fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::StrokePath);
  k.path = fz_keep_path(ctx, path);
  // The stroke state is shared by reference like the path, since the caller may drop its own
  // before the replay.
  k.stroke = fz_keep_stroke_state(ctx, st);
  k.ctm = ctm;
  keep_color(k, ctx, cs, color);
  k.alpha = alpha;
  k.params = cp;
}
void d_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int eo, fz_matrix ctm,
                 fz_rect sc) {
  Kept& k = add(ctx, dev, Call::ClipPath);
  k.path = fz_keep_path(ctx, path);
  k.flag_a = eo;
  k.ctm = ctm;
  // The scissor is kept as passed and handed on unchanged at replay; nothing is clipped against it
  // while recording.
  k.rect = sc;
}
void d_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                        const fz_stroke_state* st, fz_matrix ctm, fz_rect sc) {
  Kept& k = add(ctx, dev, Call::ClipStrokePath);
  k.path = fz_keep_path(ctx, path);
  k.stroke = fz_keep_stroke_state(ctx, st);
  k.ctm = ctm;
  k.rect = sc;
}
void d_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                 fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::FillText);
  k.text = fz_keep_text(ctx, text);
  k.ctm = ctm;
  keep_color(k, ctx, cs, color);
  k.alpha = alpha;
  k.params = cp;
}
void d_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                   const fz_stroke_state* st, fz_matrix ctm, fz_colorspace* cs, const float* color,
                   float alpha, fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::StrokeText);
  k.text = fz_keep_text(ctx, text);
  k.stroke = fz_keep_stroke_state(ctx, st);
  k.ctm = ctm;
  keep_color(k, ctx, cs, color);
  k.alpha = alpha;
  k.params = cp;
}
void d_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                 fz_rect sc) {
  Kept& k = add(ctx, dev, Call::ClipText);
  k.text = fz_keep_text(ctx, text);
  k.ctm = ctm;
  k.rect = sc;
}
void d_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                        const fz_stroke_state* st, fz_matrix ctm, fz_rect sc) {
  Kept& k = add(ctx, dev, Call::ClipStrokeText);
  k.text = fz_keep_text(ctx, text);
  k.stroke = fz_keep_stroke_state(ctx, st);
  k.ctm = ctm;
  k.rect = sc;
}
void d_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  Kept& k = add(ctx, dev, Call::IgnoreText);
  k.text = fz_keep_text(ctx, text);
  k.ctm = ctm;
}
void d_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shd, fz_matrix ctm, float alpha,
                  fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::FillShade);
  k.shade = fz_keep_shade(ctx, shd);
  k.ctm = ctm;
  k.alpha = alpha;
  k.params = cp;
}
void d_fill_image(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm, float alpha,
                  fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::FillImage);
  k.image = fz_keep_image(ctx, img);
  k.ctm = ctm;
  k.alpha = alpha;
  k.params = cp;
}
void d_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                       fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::FillImageMask);
  k.image = fz_keep_image(ctx, img);
  k.ctm = ctm;
  // An image mask carries coverage only, so its paint colour has to be recorded with it, unlike
  // the plain image above.
  keep_color(k, ctx, cs, color);
  k.alpha = alpha;
  k.params = cp;
}
void d_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                       fz_rect sc) {
  Kept& k = add(ctx, dev, Call::ClipImageMask);
  k.image = fz_keep_image(ctx, img);
  k.ctm = ctm;
  k.rect = sc;
}
void d_pop_clip(fz_context* ctx, fz_device* dev) { add(ctx, dev, Call::PopClip); }
void d_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int lum, fz_colorspace* cs,
                  const float* bc, fz_color_params cp) {
  Kept& k = add(ctx, dev, Call::BeginMask);
  k.rect = area;
  k.flag_a = lum;
  keep_color(k, ctx, cs, bc);
  // Needed because a null bc leaves color all zeros, which would look the same as a backdrop
  // explicitly given as zeros. play uses the flag to pass null again.
  k.flag_b = bc != nullptr;  // a backdrop colour was given
  k.params = cp;
}
void d_end_mask(fz_context* ctx, fz_device* dev) { add(ctx, dev, Call::EndMask); }
void d_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int iso,
                   int ko, int blend, float alpha) {
  Kept& k = add(ctx, dev, Call::BeginGroup);
  k.rect = area;
  // A group has a colour space but no colour, so the reference is taken directly and color stays
  // zero.
  k.colorspace = fz_keep_colorspace(ctx, cs);
  k.flag_a = iso;
  k.flag_b = ko;
  k.flag_c = blend;
  k.alpha = alpha;
}
void d_end_group(fz_context* ctx, fz_device* dev) { add(ctx, dev, Call::EndGroup); }
int d_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xs, float ys,
                 fz_matrix ctm, int id) {
  Kept& k = add(ctx, dev, Call::BeginTile);
  k.rect = area;
  k.view = view;
  k.xstep = xs;
  k.ystep = ys;
  k.ctm = ctm;
  // The id is replayed through fz_begin_tile_id, so the receiving device sees the same tile
  // identity.
  k.flag_a = id;
  return 0;  // as a display list answers: the tile's contents are always wanted
}
void d_end_tile(fz_context* ctx, fz_device* dev) { add(ctx, dev, Call::EndTile); }
void d_render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
  Kept& k = add(ctx, dev, Call::RenderFlags);
  k.flag_a = set;
  k.flag_b = clear;
}
void d_set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* dcs) {
  Kept& k = add(ctx, dev, Call::DefaultColorspaces);
  k.defaults = fz_keep_default_colorspaces(ctx, dcs);
}
void d_begin_layer(fz_context* ctx, fz_device* dev, const char* name) {
  Kept& k = add(ctx, dev, Call::BeginLayer);
  // The name is copied because the caller's string is only borrowed for the call. A null name
  // stays null and is replayed as null. The copy can throw when memory runs out.
  k.name = name ? fz_strdup(ctx, name) : nullptr;
}
void d_end_layer(fz_context* ctx, fz_device* dev) { add(ctx, dev, Call::EndLayer); }

// Runs when the last reference to the device is dropped; MuPDF frees the device struct itself
// afterwards, so only what it points to is released here.
void d_drop(fz_context* ctx, fz_device* dev) {
  DeferredDevice* d = deferred(dev);
  for (int i = 0; i < d->count; ++i) {
    Kept& k = d->calls[i];
    // A record uses just a few of these pointers and the rest are null from add. MuPDF's drop
    // functions and fz_free ignore null, so no switch on the kind is needed.
    fz_drop_path(ctx, k.path);
    fz_drop_text(ctx, k.text);
    fz_drop_stroke_state(ctx, k.stroke);
    fz_drop_shade(ctx, k.shade);
    fz_drop_image(ctx, k.image);
    fz_drop_colorspace(ctx, k.colorspace);
    fz_drop_default_colorspaces(ctx, k.defaults);
    fz_free(ctx, k.name);
  }
  fz_free(ctx, d->calls);
  d->calls = nullptr;
  d->count = d->capacity = 0;
}

// Makes the one MuPDF call a record stands for. The record is only read and its objects are lent
// to the receiving device, which takes its own references to what it keeps; an error from that
// device passes straight through to the caller.
void play(fz_context* ctx, const Kept& k, fz_device* to) {
  const float* color = k.color;
  switch (k.call) {
  case Call::FillPath:
    fz_fill_path(ctx, to, k.path, k.flag_a, k.ctm, k.colorspace, color, k.alpha, k.params);
    break;
  case Call::StrokePath:
    fz_stroke_path(ctx, to, k.path, k.stroke, k.ctm, k.colorspace, color, k.alpha, k.params);
    break;
  case Call::ClipPath:
    fz_clip_path(ctx, to, k.path, k.flag_a, k.ctm, k.rect);
    break;
  case Call::ClipStrokePath:
    fz_clip_stroke_path(ctx, to, k.path, k.stroke, k.ctm, k.rect);
    break;
  case Call::FillText:
    fz_fill_text(ctx, to, k.text, k.ctm, k.colorspace, color, k.alpha, k.params);
    break;
  case Call::StrokeText:
    fz_stroke_text(ctx, to, k.text, k.stroke, k.ctm, k.colorspace, color, k.alpha, k.params);
    break;
  case Call::ClipText:
    fz_clip_text(ctx, to, k.text, k.ctm, k.rect);
    break;
  case Call::ClipStrokeText:
    fz_clip_stroke_text(ctx, to, k.text, k.stroke, k.ctm, k.rect);
    break;
  case Call::IgnoreText:
    fz_ignore_text(ctx, to, k.text, k.ctm);
    break;
  case Call::FillShade:
    fz_fill_shade(ctx, to, k.shade, k.ctm, k.alpha, k.params);
    break;
  case Call::FillImage:
    fz_fill_image(ctx, to, k.image, k.ctm, k.alpha, k.params);
    break;
  case Call::FillImageMask:
    fz_fill_image_mask(ctx, to, k.image, k.ctm, k.colorspace, color, k.alpha, k.params);
    break;
  case Call::ClipImageMask:
    fz_clip_image_mask(ctx, to, k.image, k.ctm, k.rect);
    break;
  case Call::PopClip:
    fz_pop_clip(ctx, to);
    break;
  case Call::BeginMask:
    fz_begin_mask(ctx, to, k.rect, k.flag_a, k.colorspace, k.flag_b ? color : nullptr, k.params);
    break;
  case Call::EndMask:
    fz_end_mask(ctx, to);
    break;
  case Call::BeginGroup:
    fz_begin_group(ctx, to, k.rect, k.colorspace, k.flag_a, k.flag_b, k.flag_c, k.alpha);
    break;
  case Call::EndGroup:
    fz_end_group(ctx, to);
    break;
  case Call::BeginTile:
    // The result can be ignored: d_begin_tile answered 0, so the tile's contents were recorded and
    // follow in the array.
    fz_begin_tile_id(ctx, to, k.rect, k.view, k.xstep, k.ystep, k.ctm, k.flag_a);
    break;
  case Call::EndTile:
    fz_end_tile(ctx, to);
    break;
  case Call::RenderFlags:
    fz_render_flags(ctx, to, k.flag_a, k.flag_b);
    break;
  case Call::DefaultColorspaces:
    fz_set_default_colorspaces(ctx, to, k.defaults);
    break;
  case Call::BeginLayer:
    fz_begin_layer(ctx, to, k.name);
    break;
  case Call::EndLayer:
    fz_end_layer(ctx, to);
    break;
  }
}

}  // namespace

fz_device* new_deferred_device(fz_context* ctx) {
  auto* d = static_cast<DeferredDevice*>(
      static_cast<void*>(fz_new_device_of_size(ctx, sizeof(DeferredDevice))));
  // The array starts empty and the first add allocates it, so a device dropped unused has nothing
  // to release.
  d->calls = nullptr;
  d->count = d->capacity = 0;
  fz_device* dev = &d->super;
  dev->drop_device = d_drop;
  dev->fill_path = d_fill_path;
  dev->stroke_path = d_stroke_path;
  dev->clip_path = d_clip_path;
  dev->clip_stroke_path = d_clip_stroke_path;
  dev->fill_text = d_fill_text;
  dev->stroke_text = d_stroke_text;
  dev->clip_text = d_clip_text;
  dev->clip_stroke_text = d_clip_stroke_text;
  dev->ignore_text = d_ignore_text;
  dev->fill_shade = d_fill_shade;
  dev->fill_image = d_fill_image;
  dev->fill_image_mask = d_fill_image_mask;
  dev->clip_image_mask = d_clip_image_mask;
  dev->pop_clip = d_pop_clip;
  dev->begin_mask = d_begin_mask;
  dev->end_mask = d_end_mask;
  dev->begin_group = d_begin_group;
  dev->end_group = d_end_group;
  dev->begin_tile = d_begin_tile;
  dev->end_tile = d_end_tile;
  dev->render_flags = d_render_flags;
  dev->set_default_colorspaces = d_set_default_colorspaces;
  dev->begin_layer = d_begin_layer;
  dev->end_layer = d_end_layer;
  return dev;
}

fz_display_list* play_into_list(fz_context* ctx, fz_device* dev, fz_rect bounds) {
  DeferredDevice* d = deferred(dev);
  // Both are assigned inside fz_try and read after a possible longjmp; without volatile their
  // values there would be indeterminate.
  fz_display_list* volatile list = nullptr;
  fz_device* volatile to = nullptr;
  fz_try(ctx) {
    list = fz_new_display_list(ctx, bounds);
    to = fz_new_list_device(ctx, list);
    // Order matters, as clips, masks, groups, tiles and layers nest by position.
    for (int i = 0; i < d->count; ++i) {
      const Kept& k = d->calls[i];
      // A text clip that clips nothing (clip-only text with no drawing under it) would be
      // dropped by the list with its pop; kept as invisible text it still reads as text.
      if ((k.call == Call::ClipText || k.call == Call::ClipStrokeText) && i + 1 < d->count &&
          d->calls[i + 1].call == Call::PopClip) {
        fz_ignore_text(ctx, to, k.text, k.ctm);
        // Skips the pop along with the clip, or it would close an outer clip. With ClipText at 4
        // and PopClip at 5, one ignore_text is sent and the loop goes on at 6. If anything lies
        // between the two, both are played as recorded.
        ++i;
        continue;
      }
      play(ctx, k, to);
    }
    // Closed inside the try, so that an error while the list is being finished also reaches the
    // catch and drops the list.
    fz_close_device(ctx, to);
  }
  // Runs on success and on failure, before the catch. The list device may still be null if
  // creating the list or the device threw, and dropping null does nothing.
  fz_always(ctx) fz_drop_device(ctx, to);
  fz_catch(ctx) {
    fz_drop_display_list(ctx, list);
    fz_rethrow(ctx);
  }
  // The caller owns the returned list. It holds its own references, so the recording device may be
  // dropped before it.
  return list;
}

}  // namespace folvex_platform::mupdf::detail
