#pragma once
// Open-documents and quit events that the desktop hands to the running program. This build's
// desktops have no such events: the registration is empty, but the queue with its waker is
// kept so that the frame logic's handling is real and testable.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace folvex::apple_events {

struct OpenDocuments {
  std::vector<std::string> paths;  // raw bytes as the desktop gives them
};
struct Quit {};
using Event = std::variant<OpenDocuments, Quit>;

using Drain = std::function<std::vector<Event>()>;

struct Queue;

class AppleEvents {
public:
  // Installs the handlers (none on this system).
  static AppleEvents register_events();

  // Sets the waker (called after each append) and gives the drain, which takes every queued
  // event in arrival order, its paths converted to UTF-8 text with replacement characters.
  Drain connect(std::function<void()> waker);

  // What a handler does with a received event (test seam of the handlers).
  void deliver(Event event);

private:
  explicit AppleEvents(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<Queue> queue_;
};

} // namespace folvex::apple_events
