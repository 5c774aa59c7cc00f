/*
 * Wraps socket descriptors and getentropy so that a failing system call comes back as a NetError.
 * A Listener is bound first, each accept then yields a Socket that owns its descriptor, and bytes
 * pass through read and write_all. Both transfers and accept retry when a signal interrupts them,
 * so EINTR does not reach the caller.
 */
#include "folvex/platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace folvex_platform::net {
namespace {

// Call this straight after the failing call: another library call in between may overwrite errno.
NetError last_error() { return NetError{errno, std::strerror(errno)}; }

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this test a self-move would close the descriptor and leave the socket empty.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<Socket, NetError> Socket::duplicate() const {
  // Both descriptors refer to one connection, which stays open until the last of them is closed.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(last_error());
  return Socket(fd);
}

std::expected<std::size_t, NetError> Socket::read(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t n = ::recv(fd_, out.data(), out.size(), 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

std::expected<void, NetError> Socket::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; the default SIGPIPE would end the
    // process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return std::unexpected(NetError{0, "the connection accepted nothing"});
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void Socket::set_read_timeout(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  // The remainder becomes microseconds: 1500 ms gives tv_sec 1 and tv_usec 500000.
  tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool Socket::peer_is_loopback() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  return address.sin_family == AF_INET && ntohl(address.sin_addr.s_addr) == INADDR_LOOPBACK;
}

std::expected<Listener, NetError> Listener::bind_loopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(last_error());
  Listener listener;
  // Owned from here on, so the error returns below close it, after last_error() has read errno.
  listener.socket_ = Socket(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0)
    return std::unexpected(last_error());
  // Port 0 let the system choose, so the real port has to be read back.
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return std::unexpected(last_error());
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

std::expected<Socket, NetError> Listener::accept() {
  for (;;) {
    const int fd = ::accept4(socket_.handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return Socket(fd);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

std::expected<void, NetError> random_bytes(std::span<std::uint8_t> out) {
  if (::getentropy(out.data(), out.size()) != 0) return std::unexpected(last_error());
  return {};
}

}  // namespace folvex_platform::net
