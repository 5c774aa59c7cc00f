#pragma once
// TCP on 127.0.0.1 and the system's random source: the least the automation channel needs of
// the operating system. Sockets are owned handles, closed when the object goes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace folvex_platform::net {

struct NetError {
  int code = 0;      // errno; 0 when the failure has no system code
  std::string text;  // the system's description
};

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  bool valid() const { return fd_ >= 0; }
  int handle() const { return fd_; }
  // A second handle on the same connection (close-on-exec).
  std::expected<Socket, NetError> duplicate() const;
  // Up to out.size() bytes; 0 at end of stream. Interrupted reads are retried; a read that
  // timed out (see set_read_timeout) fails with EAGAIN.
  std::expected<std::size_t, NetError> read(std::span<std::uint8_t> out);
  // Writes every byte or fails.
  std::expected<void, NetError> write_all(std::string_view bytes);
  // Reads wait at most this long; zero waits for ever.
  void set_read_timeout(std::chrono::milliseconds timeout);
  // Whether the peer's address is 127.0.0.1.
  bool peer_is_loopback() const;

 private:
  int fd_ = -1;
};

class Listener {
 public:
  // Binds 127.0.0.1 with a port the system chooses.
  static std::expected<Listener, NetError> bind_loopback();
  std::uint16_t port() const { return port_; }
  std::expected<Socket, NetError> accept();

 private:
  Socket socket_;
  std::uint16_t port_ = 0;
};

// Fills out from the system's random source in one call (at most 256 bytes).
std::expected<void, NetError> random_bytes(std::span<std::uint8_t> out);

}  // namespace folvex_platform::net
