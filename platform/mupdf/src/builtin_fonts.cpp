// Wrapped built-in face look-ups and character encoding (linked with --wrap). The interpreter
// keeps one copy of each built-in face for the whole process, in a table that every context
// cloned from a base shares, and fills an empty entry without taking a lock: pages of separate
// parses making form-field appearances at the same time each loaded the face, and every copy
// but the one left in the table was never freed. A face so shared also fills its character
// table a block at a time without a lock, publishing the block before filling it: another
// thread could read glyph numbers not yet written. Look-ups and encodings are taken one at a
// time; both are short once a face and its block are loaded.
// MuPDF reports errors by longjmp: the lock is let go in fz_always, and nothing here has a
// destructor.
#include <mupdf/fitz.h>

#include <pthread.h>

extern "C" {
fz_font* __real_fz_new_base14_font(fz_context* ctx, const char* name);
fz_font* __wrap_fz_new_base14_font(fz_context* ctx, const char* name);
fz_font* __real_fz_new_cjk_font(fz_context* ctx, int ordering);
fz_font* __wrap_fz_new_cjk_font(fz_context* ctx, int ordering);
int __real_fz_encode_character(fz_context* ctx, fz_font* font, int unicode);
int __wrap_fz_encode_character(fz_context* ctx, fz_font* font, int unicode);
int __real_fz_encode_character_with_fallback(fz_context* ctx, fz_font* font, int unicode,
                                             int script, int language, fz_font** out_font);
int __wrap_fz_encode_character_with_fallback(fz_context* ctx, fz_font* font, int unicode,
                                             int script, int language, fz_font** out_font);
}

namespace {

pthread_mutex_t g_shared_faces = PTHREAD_MUTEX_INITIALIZER;

// `call`'s answer, with the lock held while it runs; its errors go on to the caller.
template <class T, class Call>
T one_at_a_time(fz_context* ctx, const Call& call) {
  volatile T out{};
  pthread_mutex_lock(&g_shared_faces);
  fz_try(ctx) out = call();
  fz_always(ctx) pthread_mutex_unlock(&g_shared_faces);
  fz_catch(ctx) fz_rethrow(ctx);
  return out;
}

}  // namespace

fz_font* __wrap_fz_new_base14_font(fz_context* ctx, const char* name) {
  return one_at_a_time<fz_font*>(ctx, [&] { return __real_fz_new_base14_font(ctx, name); });
}

fz_font* __wrap_fz_new_cjk_font(fz_context* ctx, int ordering) {
  return one_at_a_time<fz_font*>(ctx, [&] { return __real_fz_new_cjk_font(ctx, ordering); });
}

int __wrap_fz_encode_character(fz_context* ctx, fz_font* font, int unicode) {
  return one_at_a_time<int>(ctx, [&] { return __real_fz_encode_character(ctx, font, unicode); });
}

int __wrap_fz_encode_character_with_fallback(fz_context* ctx, fz_font* font, int unicode,
                                             int script, int language, fz_font** out_font) {
  return one_at_a_time<int>(ctx, [&] {
    return __real_fz_encode_character_with_fallback(ctx, font, unicode, script, language,
                                                    out_font);
  });
}
