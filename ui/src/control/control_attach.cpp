// Attaching the automation channel to the window: the plug-in in the toolkit's list, and the UI
// side that the frame serves (requests from the queue, the frame counter, the method handler).
#include "folvex/ui/app.h"
#include "folvex/ui/control/control_channel.h"

namespace folvex_ui::control {

namespace {

class SocketChannel final : public Channel {
 public:
  SocketChannel(std::shared_ptr<RequestQueue> queue, std::shared_ptr<Shared> shared)
      : queue_(std::move(queue)), shared_(std::move(shared)) {}
  // Requests still queued never reached the app: they are answered as the ones that come after
  // it has gone, at once. (A request the app took and left unanswered is dropped instead.)
  ~SocketChannel() override {
    std::deque<ControlRequest> unseen;
    {
      std::lock_guard lock(queue_->mutex);
      queue_->receiver_gone = true;
      unseen.swap(queue_->items);
    }
    for (ControlRequest& request : unseen) {
      try {
        request.reply->set_value(std::unexpected(std::string("the app has closed")));
      } catch (...) {  // already answered: that answer stands
      }
    }
  }

  std::optional<Request> try_recv() override {
    std::optional<ControlRequest> next;
    {
      std::lock_guard lock(queue_->mutex);
      if (queue_->items.empty()) return std::nullopt;
      next = std::move(queue_->items.front());
      queue_->items.pop_front();
    }
    Request request;
    request.method = std::move(next->method);
    request.params = std::move(next->params);
    request.reply = [promise = std::move(next->reply)](Reply reply) {
      try {
        promise->set_value(std::move(reply));
      } catch (...) {  // answered twice: the first answer stands
      }
    };
    return request;
  }

  std::uint64_t passes() const override { return control::passes(*shared_); }

  void drop_injected() override {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->poisoned) shared_->input_batches.clear();
  }

  Outcome handle(FolvexApp& app, window::Frame& frame, Request& request) override {
    auto host = app_host(app);
    return handle_method(*shared_, *host, app, frame, request.method, request.params);
  }

 private:
  std::shared_ptr<RequestQueue> queue_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace

Attached attach(window::CreationContext& context) {
  auto shared = std::make_shared<Shared>();
  context.add_plugin(std::make_shared<ControlPlugin>(shared, context.waker()));
  auto queue = std::make_shared<RequestQueue>();
  Control control;
  control.channel = std::make_unique<SocketChannel>(queue, shared);
  return Attached{std::move(control), ControlClient(queue, context.waker()), shared};
}

}  // namespace folvex_ui::control
