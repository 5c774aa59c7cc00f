#include "folvex/app/apple_events.h"

#include "utf8.h"

namespace folvex::apple_events {

// Main thread only: the handlers and the drain never run at the same time.
struct Queue {
  std::vector<Event> events;
  std::function<void()> waker;
};

AppleEvents AppleEvents::register_events() { return AppleEvents(std::make_shared<Queue>()); }

Drain AppleEvents::connect(std::function<void()> waker) {
  queue_->waker = std::move(waker);
  return [queue = queue_] {
    std::vector<Event> taken;
    taken.swap(queue->events);
    for (Event &event : taken)
      if (auto *open = std::get_if<OpenDocuments>(&event))
        for (std::string &path : open->paths)
          path = utf8::lossy(path);
    return taken;
  };
}

void AppleEvents::deliver(Event event) {
  queue_->events.push_back(std::move(event));
  if (queue_->waker)
    queue_->waker();
}

} // namespace folvex::apple_events
