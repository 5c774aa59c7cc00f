/*
 * Requests that a test queues come out in order through try_recv, and handle turns each one into
 * an Outcome by its method name alone, without touching the application or the frame. The queue,
 * both counters and the answers sit behind shared pointers, because attach gives the channel away
 * to the application while the test must still feed and read it. Calling the callback stored in a
 * request is what moves a reply into the answers.
 */
#pragma once
// A request source of the automation channel's shape, for driving the frame's automation step.
#include <deque>
#include <memory>

#include "folvex/ui/app.h"
#include "folvex/ui/control/control.h"

namespace folvex_ui_tests {

namespace control = folvex_ui::control;
namespace json = folvex_platform::json;
namespace w = folvex_platform::window;

struct Answers {
  std::vector<control::Reply> replies;
};

// Requests "screenshot" (optional params x0, y0, x1, y1), "wait" (params: passes) and anything
// else (answered at once with the method's name).
class TestChannel final : public control::Channel {
 public:
  TestChannel(std::shared_ptr<std::deque<control::Request>> queue,
              std::shared_ptr<std::uint64_t> passes, std::shared_ptr<int> dropped)
      : queue_(std::move(queue)), passes_(std::move(passes)), dropped_(std::move(dropped)) {}
  std::optional<control::Request> try_recv() override {
    if (queue_->empty()) return std::nullopt;
    auto r = std::move(queue_->front());
    queue_->pop_front();
    return r;
  }
  // Read afresh on each call, so a test moves the count on by writing through the shared pointer.
  std::uint64_t passes() const override { return *passes_; }
  void drop_injected() override { ++*dropped_; }
  control::Outcome handle(folvex_ui::FolvexApp&, w::Frame&, control::Request& request) override {
    control::Outcome out;
    if (request.method == "screenshot") {
      out.kind = control::Outcome::Kind::Screenshot;
      // x0 alone decides whether there is a region; once it is present, y0, x1 and y1 are
      // dereferenced without a check, so a request must carry all four or leave out x0.
      if (const auto* x0 = request.params.find("x0")) {
        out.region = w::Rect{{static_cast<float>(x0->number()),
                              static_cast<float>(request.params.find("y0")->number())},
                             {static_cast<float>(request.params.find("x1")->number()),
                              static_cast<float>(request.params.find("y1")->number())}};
      }
    } else if (request.method == "wait") {
      // The reply is filled in together with the number of passes to wait for, so nothing comes
      // back here later to complete it. The passes parameter is required.
      out.kind = control::Outcome::Kind::WaitInput;
      out.passes = static_cast<std::uint64_t>(request.params.find("passes")->number());
      out.reply = json::Value("drawn");
    } else {
      out.reply = json::Value(request.method);
    }
    return out;
  }

 private:
  std::shared_ptr<std::deque<control::Request>> queue_;
  std::shared_ptr<std::uint64_t> passes_;
  std::shared_ptr<int> dropped_;
};

// A channel on the given queue, counters and clock, attached to the state.
struct ChannelParts {
  std::shared_ptr<std::deque<control::Request>> queue = std::make_shared<std::deque<control::Request>>();
  std::shared_ptr<std::uint64_t> passes = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<int> dropped = std::make_shared<int>(0);
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();

  void attach(folvex_ui::FolvexApp& app, std::function<double()> clock = {}) {
    control::Control side;
    side.channel = std::make_unique<TestChannel>(queue, passes, dropped);
    side.clock = std::move(clock);
    app.control = std::move(side);
  }
  void request(std::string method, json::Value params = json::Value(json::Object{})) {
    // The callback holds its own share of the answers, so it stays valid even if a request
    // outlives this struct.
    queue->push_back({std::move(method), std::move(params),
                      [a = answers](control::Reply r) { a->replies.push_back(std::move(r)); }});
  }
};

}  // namespace folvex_ui_tests
