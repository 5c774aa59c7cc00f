// The thumbnail service's frame: on small private pools of one worker each, at most three
// threads alive (retired pools' threads count until they end), so that a long list of staged
// files never floods the machine with renderers; nothing here waits for a worker.
#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "folvex/ui/combine_grid/thumbs.h"

namespace folvex_ui::combine_grid {

namespace raster = folvex_render::raster;

namespace {

// The one test of whether an entry, a job or a want still matters. A changed source makes older
// work count as hidden even when the page is still on show. For cards the pages must be sorted,
// because they are searched by halves; the code that fills `shown` sorts them.
bool shown_now(const Shown& shown, const std::optional<PreviewTarget>& preview, const ThumbKey& key,
               Source source, std::size_t page) {
  if (key.origin == preview_origin)
    return preview && preview->source == source && preview->page == page;
  const auto found = shown.find(key.origin);
  if (found == shown.end() || found->second.source != source || page != key.page) return false;
  return std::ranges::binary_search(found->second.pages, key.page);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// The pool is given up without waiting. What is left of it stays in `retiring`, so that its thread
// still counts in busy_threads until it ends.
void retire(Thumbs& thumbs, raster::RenderPool pool) {
  thumbs.retiring.push_back(std::move(pool).retire());
}

// One taken result as an entry: the texture, or why there is none. `retire_pool` is set when
// the pool is not to be used again.
Entry entry_of(const Job& job, std::optional<raster::RenderedPage> result, std::uint64_t frame,
               canvas::TextureMaker& textures, bool& retire_pool) {
  // The entry starts with 0 bytes, and the error paths below leave it so. Failures therefore weigh
  // nothing in the budget and are not evicted by it. They are stored like images, which keeps
  // serve_wants from rendering the same source, page and size again.
  Entry entry{{}, {}, job.source, job.page, job.size, frame, 0};
  if (!result) {
    entry.error = "the page wasn't drawn";
    retire_pool = true;
    return entry;
  }
  if (result->error) {
    entry.error = *result->error;
    retire_pool = true;
    return entry;
  }
  const std::uint32_t limit = std::min(job.key.origin == preview_origin ? max_preview_side : max_card_side,
                                       textures.max_side());
  const std::uint32_t w = result->width, h = result->height;
  if (w < 1 || h < 1 || w > limit || h > limit) {
    entry.error = fmt::format("the thumbnail came back {}\u00D7{} pixels", w, h);
    return entry;
  }
  // One element per pixel is expected. The cast widens the product before multiplying, as two
  // 32-bit sides could overflow.
  if (result->pixels.size() != static_cast<std::size_t>(w) * h) {
    entry.error = "the thumbnail came back incomplete";
    return entry;
  }
  entry.texture = textures.make(fmt::format("combine-thumb-{}-{}", job.key.origin, job.key.page), w,
                                h, result->pixels);
  entry.bytes = static_cast<std::uint64_t>(w) * h * 4;
  return entry;
}

// Takes finished images, at most four and 8 MiB of uploads a frame; true when one was taken.
// `inline_polled`: an inline pool drew on this thread this frame.
bool take_results(Thumbs& thumbs, double now, canvas::TextureMaker& textures, bool& inline_polled) {
  std::size_t taken = 0;
  std::uint64_t uploaded = 0;
  std::size_t i = 0;
  // Both limits are tested before a result is taken, so the image that crosses the upload limit is
  // still taken whole.
  while (i < thumbs.jobs.size() && taken < max_results_per_frame && uploaded < max_upload_per_frame) {
    Job& job = thumbs.jobs[i];
    const bool on_thread = job.pool.is_inline();
    // Polling an inline pool draws on this thread, so at most one is polled in a frame and the
    // others wait their turn.
    if (on_thread && inline_polled) {
      ++i;
      continue;
    }
    inline_polled |= on_thread;
    auto result = job.pool.try_recv();
    // A reused pool may still deliver a page asked for earlier; the tag set by send tells them
    // apart.
    if (result && result->request.tag != job.request) result.reset();  // an older request's
    // No result from a worker means it is still drawing. An inline pool has had its turn by now,
    // so nothing from it goes on to entry_of as a failure.
    if (!result && !on_thread) {
      ++i;
      continue;
    }
    bool retire_pool = false;
    Entry entry = entry_of(job, std::move(result), thumbs.frame, textures, retire_pool);
    uploaded = saturating_add(uploaded, entry.bytes);
    thumbs.entries.insert_or_assign(job.key, std::move(entry));
    ++taken;
    // The job is moved out before its slot is refilled, since `job` refers to that slot. The last
    // job takes its place and i stays put, so that one is looked at next.
    Job done = std::move(job);
    if (i + 1 != thumbs.jobs.size()) thumbs.jobs[i] = std::move(thumbs.jobs.back());
    thumbs.jobs.pop_back();
    // A pool that worked is kept open for more pages of the same source, which saves starting one
    // again.
    if (retire_pool || done.pool.threads() > 1 || thumbs.opens.size() >= max_open_pools)
      retire(thumbs, std::move(done.pool));
    else
      thumbs.opens.push_back({std::move(done.pool), done.source, now});
  }
  return taken > 0;
}

std::size_t busy_threads(Thumbs& thumbs, bool inline_polled) {
  const auto on_thread = [](const Job& job) { return job.pool.is_inline(); };
  // Work on this thread counts as a full house, so no new pool is started beside it.
  if (inline_polled || std::ranges::any_of(thumbs.jobs, on_thread)) return max_thumb_threads;
  // Retired pools whose threads have ended are dropped here, which is what frees room for new
  // ones.
  std::erase_if(thumbs.retiring, [](raster::Retiring& r) { return r.running() == 0; });
  std::size_t busy = 0;
  const auto add = [&](std::size_t n) {
    busy = saturating_add(busy, n) > std::numeric_limits<std::size_t>::max()
               ? std::numeric_limits<std::size_t>::max()
               : busy + n;
  };
  for (auto& r : thumbs.retiring) add(r.running());
  for (const Job& job : thumbs.jobs) add(job.pool.threads());
  for (const Open& open : thumbs.opens) add(open.pool.threads());
  return busy;
}

// The serial number goes into both the request and the job, so that take_results can match them.
// The queue is set before the pool moves into the job.
void send(Thumbs& thumbs, raster::RenderPool pool, const Want& want) {
  const std::uint64_t id = ++thumbs.serial;
  raster::RenderRequest request;
  request.page = want.page;
  request.tag = id;
  request.scale = want.scale;
  request.kind = raster::RenderKind::Image;
  pool.set_queue({request});
  thumbs.jobs.push_back({std::move(pool), want.key, want.source, want.page, want.size, id});
}

raster::RenderPool start_pool(const Want& want, canvas::TextureMaker& textures) {
  raster::RenderConfig config;
  // The pool reads the input's own password through the shared secret: no copy is made.
  if (want.password)
    config.password = std::shared_ptr<const std::string>(want.password, &want.password->text());
  config.layers = std::make_shared<const std::vector<raster::LayerState>>();
  auto pool = raster::RenderPool::with_mode(want.bytes, 1, std::move(config), false)
                  .without_replacements();
  // A finished image wakes the window, so that it shows without waiting for the next poll.
  if (auto wake = textures.waker()) pool.set_result_waker(std::move(wake));
  return pool;
}

// Starts the wanted renders, the preview's and the visible ones first; true when some were left
// for want of threads.
bool serve_wants(Thumbs& thumbs, const Shown& shown, const std::optional<PreviewTarget>& preview,
                 bool inline_polled, canvas::TextureMaker& textures) {
  // The list is emptied whether or not its wants are met, so what is still missing has to be asked
  // for again in a later frame.
  std::vector<Want> wants = std::exchange(thumbs.wants, {});
  // The stable sort keeps the order of asking among equals.
  std::ranges::stable_sort(wants, [](const Want& a, const Want& b) {
    const bool pa = a.key.origin == preview_origin, pb = b.key.origin == preview_origin;
    if (pa != pb) return pa;
    return a.visible && !b.visible;
  });
  std::size_t busy = busy_threads(thumbs, inline_polled);
  bool inline_job = std::ranges::any_of(thumbs.jobs, [](const Job& j) { return j.pool.is_inline(); });
  for (const Want& want : wants) {
    if (!want.bytes || !shown_now(shown, preview, want.key, want.source, want.page)) continue;
    // One job per key at a time. If the size changed meanwhile, the running job finishes first,
    // and its entry then no longer matches the wanted size.
    if (std::ranges::any_of(thumbs.jobs, [&](const Job& j) { return j.key == want.key; })) continue;
    if (const auto found = thumbs.entries.find(want.key); found != thumbs.entries.end()) {
      const Entry& e = found->second;
      if (e.source == want.source && e.page == want.page && e.size == want.size) continue;
    }
    // An open pool of the same source already counts as busy, so it can be reused even at the
    // thread limit.
    const auto open = std::ranges::find_if(thumbs.opens, [&](const Open& o) {
      return o.source == want.source && (!o.pool.is_inline() || !inline_job);
    });
    if (open != thumbs.opens.end()) {
      raster::RenderPool pool = std::move(open->pool);
      thumbs.opens.erase(open);
      if (pool.is_inline()) {
        busy = max_thumb_threads;
        inline_job = true;
      }
      send(thumbs, std::move(pool), want);
      continue;
    }
    if (busy < max_thumb_threads) {
      raster::RenderPool pool = start_pool(want, textures);
      if (pool.is_inline()) {
        busy = max_thumb_threads;
        inline_job = true;
      } else {
        ++busy;
      }
      send(thumbs, std::move(pool), want);
      continue;
    }
    // No thread to spare: the idlest open pool makes room for the next frame's wants.
    const auto idlest = std::ranges::min_element(thumbs.opens, {}, &Open::last_used);
    if (idlest != thumbs.opens.end()) {
      raster::RenderPool pool = std::move(idlest->pool);
      thumbs.opens.erase(idlest);
      retire(thumbs, std::move(pool));
    }
    return true;
  }
  return false;
}

// Evicts card textures not used this frame, oldest first, until the budget holds.
void keep_budget(Thumbs& thumbs) {
  std::uint64_t sum = 0;
  for (const auto& [key, entry] : thumbs.entries)
    if (key.origin != preview_origin) sum = saturating_add(sum, entry.bytes);
  if (sum <= cache_budget) return;
  struct Old {
    std::uint64_t last_used;
    ThumbKey key;
    std::uint64_t bytes;
  };
  std::vector<Old> old;
  for (const auto& [key, entry] : thumbs.entries)
    if (key.origin != preview_origin && entry.last_used != thumbs.frame && entry.bytes != 0)
      old.push_back({entry.last_used, key, entry.bytes});
  // Origin and page settle ties, so that the order does not depend on how the hash map is walked.
  std::ranges::sort(old, [](const Old& a, const Old& b) {
    if (a.last_used != b.last_used) return a.last_used < b.last_used;
    if (a.key.origin != b.key.origin) return a.key.origin < b.key.origin;
    return a.key.page < b.key.page;
  });
  for (const Old& o : old) {
    if (sum <= cache_budget) break;
    thumbs.entries.erase(o.key);
    sum = sum > o.bytes ? sum - o.bytes : 0;
  }
}

}  // namespace

// The order matters: hidden entries and jobs go first, so that no upload is spent on them. Results
// come before wants, because a pool that has just finished can take a new page in the same frame.
// The budget comes last and so counts the new images.
void serve(Thumbs& thumbs, const Shown& shown, const std::optional<PreviewTarget>& preview,
           double now, canvas::TextureMaker& textures) {
  std::erase_if(thumbs.entries, [&](const auto& item) {
    return !shown_now(shown, preview, item.first, item.second.source, item.second.page);
  });
  for (std::size_t i = 0; i < thumbs.jobs.size();) {
    Job& job = thumbs.jobs[i];
    if (shown_now(shown, preview, job.key, job.source, job.page)) {
      ++i;
      continue;
    }
    // Its result, if one ever comes, is never read.
    retire(thumbs, std::move(job.pool));
    thumbs.jobs.erase(thumbs.jobs.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (std::size_t i = 0; i < thumbs.opens.size();) {
    if (now - thumbs.opens[i].last_used < idle_pool_seconds) {
      ++i;
      continue;
    }
    retire(thumbs, std::move(thumbs.opens[i].pool));
    thumbs.opens.erase(thumbs.opens.begin() + static_cast<std::ptrdiff_t>(i));
  }
  bool inline_polled = false;
  const bool took = take_results(thumbs, now, textures, inline_polled);
  const bool left_over = serve_wants(thumbs, shown, preview, inline_polled, textures);
  keep_budget(thumbs);
  using std::chrono::milliseconds;
  // Worked out again, since serve_wants may have started an inline job after the results were
  // taken.
  const bool inline_job =
      std::ranges::any_of(thumbs.jobs, [](const Job& j) { return j.pool.is_inline(); });
  // The most urgent reason sets the delay. An inline job advances only when polled here, so it
  // needs a frame at once. Workers are polled every 16 ms, and wants left over are tried again
  // after 100 ms. The slow 2000 ms beat lets idle pools reach their time limit and be retired.
  if (took || inline_job) textures.request_redraw(milliseconds(0));
  else if (!thumbs.jobs.empty()) textures.request_redraw(milliseconds(16));
  else if (left_over) textures.request_redraw(milliseconds(100));
  else if (!thumbs.opens.empty()) textures.request_redraw(milliseconds(2000));
  // Counted up last, because keep_budget compares last_used with the number that look and entry_of
  // have written since the previous call.
  ++thumbs.frame;
}

}  // namespace folvex_ui::combine_grid
