// Pointer and keys on the pages in a real window under a private X display, input injected
// through the binding: clicks and drags select what pdftotext reads at the same places, the
// copy event fills the clipboard, links are followed with the select tool only, find counts what
// pdftotext counts and steps, and the notice bar shows and goes. Screenshots are kept (light
// and dark) for a person to look at.
#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <stop_token>
#include <thread>

#include "folvex/ui/canvas/find_bar.h"
#include "folvex/ui/canvas/page_layout.h"
#include "../support/canvas_text_support.h"
#include "canvas_host.h"
#include "window_checks.h"

namespace folvex_ui_tests {
namespace canvas_pointer_window_test {

using namespace folvex_ui::canvas;

class CanvasPointerWindow : public XvfbSuite {};

// A word as pdftotext places it, in points from the page's top-left corner.
struct Word {
  std::string text;
  float x0, y0, x1, y1;
  float cx() const { return (x0 + x1) / 2; }
  float cy() const { return (y0 + y1) / 2; }
};

std::vector<Word> word_boxes(const std::filesystem::path& pdf, std::size_t page) {
  const std::string n = std::to_string(page + 1);
  const auto r = folvex_testing::run_tool(
      {"pdftotext", "-q", "-bbox", "-f", n, "-l", n, pdf.string(), "-"});
  std::vector<Word> out;
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), word);
       it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    out.push_back({m[5].str(), std::stof(m[1].str()), std::stof(m[2].str()),
                   std::stof(m[3].str()), std::stof(m[4].str())});
  }
  return out;
}

const std::vector<std::vector<std::string>>& lines() {
  static const std::vector<std::vector<std::string>> pages{
      {"The quick brown fox jumps over the lazy dog", "Pack my box with five dozen liquor jugs",
       "How vexingly quick daft zebras jump", "Sphinx of black quartz judge my vow",
       "The five boxing wizards jump quickly"},
      {"A fox at the gate", "no match here", "the fox again and one more fox"},
      {"Nothing on this line", "fox"},
  };
  return pages;
}

// Screen point of a page point (points from the page's top-left corner) on `page`.
Vec2 screen(const DocView& v, std::size_t page, float x, float y) {
  for (const auto& [p, r] : v.page_rects) {
    if (p == page) return {r.x0 + x * r.width() / 612.0f, r.y0 + y * r.height() / 792.0f};
  }
  ADD_FAILURE() << "page " << page + 1 << " is not on screen";
  return {};
}

constexpr float click_time = 1.5f;  // seconds within which presses count as one click series

void inject_click(w::Frame& f, Vec2 at, int times = 1, w::Modifiers m = {},
                  w::PointerButton button = w::PointerButton::Primary) {
  f.waker().inject(w::InputEvent::pointer_moved({at.x, at.y}));
  for (int i = 0; i < times; ++i) {
    f.waker().inject(w::InputEvent::pointer_button({at.x, at.y}, button, true, m));
    f.waker().inject(w::InputEvent::pointer_button({at.x, at.y}, button, false, m));
  }
}

// A drag as a pointer makes it: the press, then one move a frame, then the release.
// `ends` gives the screen points of the press and the release, read when the drag starts.
Step drag(std::function<std::pair<Vec2, Vec2>(CanvasHost&)> ends, w::Modifiers m = {}) {
  constexpr int moves = 8;
  auto at = std::make_shared<int>(0);
  auto from_to = std::make_shared<std::pair<Vec2, Vec2>>();
  return [=](CanvasHost& h, w::Frame& f) {
    const int i = (*at)++;
    if (i == 0) {
      *from_to = ends(h);
      const Vec2 from = from_to->first;
      f.waker().inject(w::InputEvent::pointer_moved({from.x, from.y}));
      f.waker().inject(w::InputEvent::pointer_button({from.x, from.y}, w::PointerButton::Primary, true, m));
      return false;
    }
    const auto [from, to] = *from_to;
    if (i <= moves) {
      const float t = static_cast<float>(i) / moves;
      f.waker().inject(w::InputEvent::pointer_moved(
          {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
      return false;
    }
    f.waker().inject(w::InputEvent::pointer_button({to.x, to.y}, w::PointerButton::Primary, false, m));
    return true;
  };
}

// A key as a keyboard types it: the held modifiers' own keys go down first and up last, so
// that afterwards no modifier is held (the toolkit ignores typed text while Ctrl is).
void inject_key(w::Frame& f, w::Key key, w::Modifiers m = {}) {
  std::vector<w::Key> held;
  if (m.ctrl || m.command) held.push_back(w::Key::Ctrl);
  if (m.shift) held.push_back(w::Key::Shift);
  for (const w::Key k : held) f.waker().inject(w::InputEvent::key_event(k, true, m));
  f.waker().inject(w::InputEvent::key_event(key, true, m));
  f.waker().inject(w::InputEvent::key_event(key, false, m));
  w::Modifiers left = m;
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if (*it == w::Key::Ctrl) left.ctrl = left.command = false;
    if (*it == w::Key::Shift) left.shift = false;
    f.waker().inject(w::InputEvent::key_event(*it, false, left));
  }
}

w::Modifiers command(bool shift = false) {
  w::Modifiers m;
  m.ctrl = m.command = true;
  m.shift = shift;
  return m;
}

// Waits until page `page`'s text has arrived.
Step text_of(std::size_t page) {
  return [page](CanvasHost& h, w::Frame&) { return h.view().page_texts.contains(page); };
}

std::vector<std::string> selected_words(CanvasHost& h) { return words(h.view().selected_text().value_or("")); }

std::vector<std::string> span(const std::vector<Word>& ws, std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  for (std::size_t i = from; i <= to; ++i) out.push_back(ws[i].text);
  return out;
}

std::filesystem::path write_text_pdf(const folvex_testing::TempDir& dir) {
  const auto path = dir / "text.pdf";
  folvex_testing::write_file(path, text_pdf(lines()));
  return path;
}

std::function<void(CanvasHost&)> open_at_100(const std::filesystem::path& path, bool dark = false) {
  return [path, dark](CanvasHost& h) {
    h.app.open_path(path);
    ASSERT_EQ(h.app.views.size(), 1u) << toast_text(h.app);
    h.app.active_view = 0;
    h.view().fit = Fit::None;
    h.view().zoom = 1.0f;
    h.view_keys = true;
    h.dark = dark;
  };
}

TEST_F(CanvasPointerWindow, ClicksAndDragsSelectWhatPdftotextReadsThere) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  const auto pdf = write_text_pdf(dir);
  const auto ws = word_boxes(pdf, 0);
  ASSERT_EQ(ws.size(), 36u);
  const auto page_words = pdftotext_words(pdf, 0);
  std::string clipboard;
  std::vector<std::string> twice, thrice, dragged, column, empty_drag;
  bool kept_on_secondary = false;
  const Word& daft = ws[20];
  ASSERT_EQ(daft.text, "daft");
  // The column: from the left margin of line 1 to a gap between words on lines 1 to 3, as
  // pdftotext reads that rectangle.
  int gap = 0;
  for (int x = 160; x < 400 && !gap; ++x) {
    gap = x;
    for (std::size_t i = 0; i <= 22; ++i) {
      if (ws[i].x0 - 1 < x && x < ws[i].x1 + 1) gap = 0;
    }
  }
  ASSERT_NE(gap, 0);
  const int top = static_cast<int>(ws[0].y0) - 1, bottom = static_cast<int>(ws[22].y1) + 1;
  const std::array<int, 4> area{66, top, gap - 66, bottom - top};
  const auto column_want = pdftotext_words(pdf, 0, area);
  w::Modifiers alt;
  alt.alt = alt.option = true;
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto failure = run_host(
        {1000, 900},
        [&](CanvasHost& h) {
          open_at_100(pdf, dark)(h);
          // Clicks count on within this time; a slow machine's frames must not split them.
          ImGui::GetIO().MouseDoubleClickTime = click_time;
        },
        {settled(), text_of(0),
         act([&](CanvasHost& h, w::Frame& f) { inject_click(f, screen(h.view(), 0, ws[2].cx(), ws[2].cy()), 4); }),
         frames(12), act([&](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::C, command()); }),
         frames(4), act([&](CanvasHost&, w::Frame&) {
           const char* text = ImGui::GetClipboardText();
           clipboard = text ? text : "";
         }),
         // Double and triple clicks, far enough apart in time not to count on.
         wait_seconds(click_time + 0.3), act([&](CanvasHost& h, w::Frame& f) {
           inject_click(f, screen(h.view(), 0, ws[11].cx(), ws[11].cy()), 2);
         }),
         frames(8), act([&](CanvasHost& h, w::Frame&) { twice = selected_words(h); }),
         wait_seconds(click_time + 0.3), act([&](CanvasHost& h, w::Frame& f) {
           inject_click(f, screen(h.view(), 0, ws[11].cx(), ws[11].cy()), 3);
         }),
         frames(10), act([&](CanvasHost& h, w::Frame&) { thrice = selected_words(h); }),
         // A drag from "brown" (line 1) to "daft" (line 3).
         wait_seconds(click_time + 0.3), drag([&](CanvasHost& h) {
           return std::pair{screen(h.view(), 0, ws[2].x0 + 1, ws[2].cy()),
                            screen(h.view(), 0, daft.x1 - 1, daft.cy())};
         }),
         frames(8), act([&](CanvasHost& h, w::Frame&) { dragged = selected_words(h); }),
         screenshot(), act([&](CanvasHost& h, w::Frame&) {
           keep_shot(*h.shot, dark ? "selection-dark" : "selection-light");
         }),
         // A secondary click changes nothing.
         act([&](CanvasHost& h, w::Frame& f) {
           inject_click(f, screen(h.view(), 0, ws[30].cx(), ws[30].cy()), 1, {},
                        w::PointerButton::Secondary);
         }),
         frames(6), act([&](CanvasHost& h, w::Frame&) { kept_on_secondary = selected_words(h) == dragged; }),
         // The secondary click opened the pages' context menu; Escape closes it.
         act([](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::Escape); }), frames(3),
         // Alt-drag: the area's text.
         drag(
             [&](CanvasHost& h) {
               return std::pair{screen(h.view(), 0, 66, static_cast<float>(top)),
                                screen(h.view(), 0, static_cast<float>(gap), static_cast<float>(bottom))};
             },
             alt),
         frames(8), act([&](CanvasHost& h, w::Frame&) { column = selected_words(h); }),
         screenshot(), act([&](CanvasHost& h, w::Frame&) {
           keep_shot(*h.shot, dark ? "column-dark" : "column-light");
         }),
         // A drag through the empty top margin.
         drag([&](CanvasHost& h) {
           return std::pair{screen(h.view(), 0, 300, 20), screen(h.view(), 0, 500, 50)};
         }),
         frames(8), act([&](CanvasHost& h, w::Frame&) {
           empty_drag = selected_words(h);
           EXPECT_FALSE(h.view().selection) << "a drag over no text leaves no selection";
         })});
    ASSERT_EQ(failure, "");
    EXPECT_EQ(words(clipboard), page_words) << "quadruple click and copy: the page";
    EXPECT_EQ(twice, std::vector<std::string>{ws[11].text}) << "double click: the word";
    EXPECT_EQ(thrice, span(ws, 9, 16)) << "triple click: its line";
    EXPECT_EQ(dragged, span(ws, 2, 20)) << "drag: the words between";
    EXPECT_TRUE(kept_on_secondary);
    EXPECT_EQ(column, column_want) << "Alt-drag: the area's text";
    EXPECT_TRUE(empty_drag.empty());
  }
}

// Three pages: two overlapping links on page 1, the later going to page 3.
std::string linked_pdf() {
  std::vector<std::pair<std::uint32_t, std::string>> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
      {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
      {6, "<< /Type /Annot /Subtype /Link /Rect [100 600 300 700] /Border [0 0 1] /Dest [4 0 R /Fit] >>"},
      {7, "<< /Type /Annot /Subtype /Link /Rect [200 600 400 700] /Border [0 0 1] /Dest [5 0 R /Fit] >>"},
  };
  return folvex_testing::pdf_with_objects(objects);
}

TEST_F(CanvasPointerWindow, ALinkIsFollowedWithTheSelectToolAndTheLaterOfTwoWins) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "links.pdf", linked_pdf());
  using Kind = folvex_ui::PageTool::Kind;
  for (const Kind tool : {Kind::Hand, Kind::Select}) {
    SCOPED_TRACE(tool == Kind::Hand ? "hand" : "select");
    std::size_t page = 99;
    bool kept = false, pointing = false;
    const auto failure = run_host(
        {1000, 900},
        [&, tool](CanvasHost& h) {
          open_at_100(dir / "links.pdf")(h);
          h.app.page_tool = folvex_ui::PageTool::plain(tool);
          h.view().selection = {{1, Selection::text_range(0, 0)}};
        },
        {settled(), act([&](CanvasHost& h, w::Frame& f) {
           // In both links (PDF y 650 is 142 points from the top).
           const Vec2 at = screen(h.view(), 0, 250, 142);
           f.waker().inject(w::InputEvent::pointer_moved({at.x, at.y}));
         }),
         frames(6), act([&](CanvasHost& h, w::Frame& f) {
           pointing = ImGui::GetMouseCursor() == ImGuiMouseCursor_Hand;
           inject_click(f, screen(h.view(), 0, 250, 142));
         }),
         frames(10), act([&](CanvasHost& h, w::Frame&) {
           page = h.view().page;
           kept = h.view().selection.has_value();
         })});
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(pointing) << "the pointing hand over a link";
    if (tool == Kind::Hand) {
      EXPECT_EQ(page, 0u) << "the hand does not follow links";
    } else {
      EXPECT_EQ(page, 2u) << "the later link wins";
      EXPECT_TRUE(kept) << "following a link keeps the selection";
    }
  }
}

TEST_F(CanvasPointerWindow, FindCountsWhatPdftotextCountsAndSteps) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  const auto pdf = write_text_pdf(dir);
  const auto all = folvex_testing::run_tool({"pdftotext", "-q", pdf.string(), "-"}).output;
  std::size_t want = 0;
  for (const auto& wd : words(all)) want += wd == "fox" ? 1 : 0;
  ASSERT_EQ(want, 5u);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::vector<std::optional<std::size_t>> steps;
    std::size_t matches = 0;
    bool closed = false;
    const auto record = [&](CanvasHost& h, w::Frame&) {
      steps.push_back(h.view().find ? h.view().find->current : std::nullopt);
    };
    const auto failure = run_host(
        {1000, 900}, open_at_100(pdf, dark),
        {settled(), act([](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::F, command()); }),
         frames(4), act([](CanvasHost&, w::Frame& f) { f.waker().inject(w::InputEvent::text_input("fox")); }),
         [&](CanvasHost& h, w::Frame&) {
           const auto& find = h.view().find;
           return find && find->searched == "fox" && find->current &&
                  pages_searched(h.view()) == h.view().page_count;
         },
         frames(4), act([&](CanvasHost& h, w::Frame&) {
           matches = h.view().find->matches.size();
           steps.push_back(h.view().find->current);
         }),
         screenshot(), act([&](CanvasHost& h, w::Frame&) { keep_shot(*h.shot, dark ? "find-dark" : "find-light"); }),
         act([](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::Enter); }), frames(4), act(record),
         act([](CanvasHost&, w::Frame& f) {
           w::Modifiers shift;
           shift.shift = true;
           inject_key(f, w::Key::Enter, shift);
         }),
         frames(4), act(record),
         // Off the field: a click on the page's empty margin, then Ctrl+G and Ctrl+Shift+G.
         act([](CanvasHost& h, w::Frame& f) { inject_click(f, screen(h.view(), h.view().page, 20, 20)); }),
         frames(4), act([](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::G, command()); }),
         frames(4), act(record),
         act([](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::G, command(true)); }),
         frames(4), act(record),
         // Back into the field and Escape there.
         act([](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::F, command()); }), frames(4),
         act([](CanvasHost&, w::Frame& f) { inject_key(f, w::Key::Escape); }), frames(3),
         act([&](CanvasHost& h, w::Frame&) { closed = !h.view().find; }), screenshot(),
         act([&](CanvasHost& h, w::Frame&) {
           keep_shot(*h.shot, dark ? "find-closed-dark" : "find-closed-light");
         })});
    ASSERT_EQ(failure, "");
    EXPECT_EQ(matches, want) << "the counter's n";
    EXPECT_EQ(steps, (std::vector<std::optional<std::size_t>>{0, 1, 0, 1, 0}))
        << "1 of n, Enter, Shift+Enter, Ctrl+G, Ctrl+Shift+G";
    EXPECT_TRUE(closed) << "Escape in the field closes the bar";
  }
}

// Stands for the user's next pointer move: moves the pointer over the window once it has had
// no frame for `after` while watching, and counts how often it had to.
class IdleNudge {
 public:
  explicit IdleNudge(std::chrono::seconds after)
      : after_(after), thread_([this](std::stop_token stop) { run(stop); }) {}
  IdleNudge(const IdleNudge&) = delete;
  IdleNudge& operator=(const IdleNudge&) = delete;

  // A frame ran: the wait for the next one starts again, from now.
  void frame(const w::Waker& waker) {
    {
      std::lock_guard guard(lock_);
      waker_ = waker;
      watching_ = true;
      last_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
  }
  void stop_watching() {
    {
      std::lock_guard guard(lock_);
      watching_ = false;
    }
    changed_.notify_all();
  }
  int nudges() const {
    std::lock_guard guard(lock_);
    return nudges_;
  }

 private:
  void run(std::stop_token stop) {
    std::unique_lock guard(lock_);
    while (!stop.stop_requested()) {
      if (!watching_) {
        changed_.wait(guard, stop, [&] { return watching_; });
        continue;
      }
      const auto due = last_ + after_;
      if (changed_.wait_until(guard, stop, due, [&] { return !watching_ || last_ + after_ != due; }) ||
          stop.stop_requested())
        continue;
      ++nudges_;
      last_ = std::chrono::steady_clock::now();
      const w::Waker waker = *waker_;
      guard.unlock();
      waker.inject(w::InputEvent::pointer_moved({500, 450}));
      guard.lock();
    }
  }

  mutable std::mutex lock_;
  std::condition_variable_any changed_;
  std::optional<w::Waker> waker_;
  bool watching_ = false;
  std::chrono::steady_clock::time_point last_;
  int nudges_ = 0;
  std::chrono::seconds after_;
  std::jthread thread_;  // last: it starts once the fields above are made
};

// Typed into the bar and then left alone: nothing but the program's own redraw requests drives
// the frames, as in a window the user walked away from. Every page gets searched without the
// window falling idle (the nudge, the user's next pointer move, is never needed), and once the
// counter has settled and nothing is outstanding the window goes quiet.
TEST_F(CanvasPointerWindow, FindSettlesInAWindowLeftToItsOwnFrames) {
  constexpr std::size_t pages = 300;
  std::vector<std::vector<std::string>> lines;
  std::size_t want = 0;
  for (std::size_t i = 0; i < pages; ++i) {
    const bool fox = i % 7 == 3;
    want += fox ? 1 : 0;
    lines.push_back({fmt::format("Page {} of the long file", i + 1),
                     fox ? "a fox is on this page" : "nothing to find on this page"});
  }
  folvex_testing::TempDir dir;
  const auto pdf = dir / "long.pdf";
  folvex_testing::write_file(pdf, text_pdf(lines));
  // While texts are outstanding the view asks for a frame every 250 ms at least; a window with
  // no frame for this long has stopped asking, however busy the machine.
  constexpr auto idle = std::chrono::seconds(20);
  // The whole file's texts held, and a budget of a few pages' texts, dropped as they are searched.
  for (const std::uint64_t budget : {text_budget, std::uint64_t{40'000}}) {
    SCOPED_TRACE(budget);
    double last = -1, longest_pause = 0, settled_at = -1;
    std::uint64_t quiet_from = 0, quiet_frames = 0;
    std::size_t matches = 0;
    IdleNudge nudge(idle);
    const auto failure = run_host(
        {1000, 900},
        [&](CanvasHost& h) {
          open_at_100(pdf)(h);
          h.view().text_budget_bytes = budget;
        },
        {settled(), act([](CanvasHost& h, w::Frame& f) {
           h.redraw_every_frame = false;
           inject_key(f, w::Key::F, command());
         }),
         [](CanvasHost& h, w::Frame& f) {
           f.request_redraw();
           return h.view().find && ImGui::GetIO().WantTextInput;
         },
         act([](CanvasHost&, w::Frame& f) { f.waker().inject(w::InputEvent::text_input("fox")); }),
         [&](CanvasHost& h, w::Frame& f) {
           const double now = f.input().time;
           if (last >= 0) longest_pause = std::max(longest_pause, now - last);
           last = now;
           const auto& v = h.view();
           // Settled once every page is searched and nothing is outstanding: the current
           // match's page, scrolled to, may still be rendering on a busy machine, and its
           // arrival is a frame of its own.
           if (v.find && v.find->searched == "fox" && pages_searched(v) >= v.page_count &&
               v.sent_requests.empty()) {
             nudge.stop_watching();
             settled_at = now;
             matches = v.find->matches.size();
             f.request_redraw_after(std::chrono::milliseconds(1500));
             return true;
           }
           nudge.frame(f.waker());
           return false;
         },
         [&](CanvasHost& h, w::Frame& f) {
           // The first 1.5 s after settling let what was already on its way arrive (on a busy
           // machine each arrival is a frame of its own, late); the frames of the next 1.5 s
           // are counted. The test asks for no frame of its own but the ones that end each.
           const double now = f.input().time;
           if (quiet_from == 0 && now >= settled_at + 1.5) quiet_from = h.frames;
           const double left = settled_at + 3.0 - now;
           if (left > 0) {
             const double next = quiet_from == 0 ? settled_at + 1.5 - now : left;
             f.request_redraw_after(std::chrono::milliseconds(static_cast<int>(next * 1000) + 1));
             return false;
           }
           quiet_frames = h.frames - quiet_from - 1;
           return true;
         }});
    ASSERT_EQ(failure, "");
    EXPECT_EQ(nudge.nudges(), 0) << "the window went idle with pages left to search (longest "
                                 << longest_pause << " s without a frame)";
    EXPECT_EQ(matches, want);
    EXPECT_LE(quiet_frames, 3u) << "frames kept coming after the counter settled";
  }
}

TEST_F(CanvasPointerWindow, TheNoticeBarShowsItsButtonAndDismissHidesIt) {
  struct Case {
    const char* file;
    const char* button;
  };
  for (const Case& c : {Case{"bad2.pdf", "Details"},
                        Case{"enc-R3,V2,O=master.pdf", "Security settings"}}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (dark ? " dark" : " light"));
      bool button = false, gone = false;
      const auto failure = run_host(
          {900, 600}, open_at_100(corpus_file(c.file), dark),
          {settled(), screenshot(), act([&](CanvasHost& h, w::Frame& f) {
             keep_shot(*h.shot, std::string("notice-") + c.button[0] + (dark ? "-dark" : "-light"));
             button = f.tree().find_label(c.button) != nullptr;
             const auto* dismiss = f.tree().find_label("Dismiss");
             ASSERT_TRUE(dismiss);
             inject_click(f, {dismiss->rect.center().x, dismiss->rect.center().y});
           }),
           frames(6), act([&](CanvasHost& h, w::Frame& f) {
             gone = h.view().notice_dismissed && f.tree().find_label("Dismiss") == nullptr;
           })});
      ASSERT_EQ(failure, "");
      EXPECT_TRUE(button);
      EXPECT_TRUE(gone);
    }
  }
}

}  // namespace canvas_pointer_window_test
}  // namespace folvex_ui_tests
