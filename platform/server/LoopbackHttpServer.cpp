// SPDX-License-Identifier: Apache-2.0
#include "platform/server/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace platform::server {

using SteadyTime = std::chrono::steady_clock::time_point;

std::size_t ServerLimits::defaultWorkerCount() {
  return std::max<std::size_t>(16, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

SteadyTime after(Seconds wait) {
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
}

int millisecondsUntil(SteadyTime deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 24 * 3600 * 1000));
}

void peerOrLocal(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int got = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                       : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (got != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

/// The worker threads. While connections wait for a worker and none is free, the pressure
/// descriptor is readable; an idle kept-alive connection that sees it claims one waiting
/// connection and closes, so that its worker serves that one.
class WorkerPool final : public httplib::TaskQueue {
 public:
  explicit WorkerPool(std::size_t count) : pressureFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
  }
  ~WorkerPool() override { ::close(pressureFd_); }

  int pressureFd() const { return pressureFd_; }

  /// True when a waiting connection is now this worker's to serve once its own has closed.
  bool claimForWaitingConnection() {
    std::lock_guard lock(mutex_);
    const bool claimed = uncovered();
    if (claimed) {
      ++claimed_;
      claimedHere = true;
    }
    updatePressure();
    return claimed;
  }

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(fn));
      updatePressure();
    }
    cv_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      shuttingDown_ = true;
    }
    cv_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (claimedHere) {
        --claimed_;
        claimedHere = false;
      }
      ++idle_;
      cv_.wait(lock, [&] { return !jobs_.empty() || shuttingDown_; });
      --idle_;
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      updatePressure();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  bool uncovered() const { return jobs_.size() > idle_ + claimed_; }

  void updatePressure() {
    const bool pressing = uncovered();
    if (pressing == pressing_) return;
    eventfd_t count;
    if (pressing) eventfd_write(pressureFd_, 1);
    else eventfd_read(pressureFd_, &count);
    pressing_ = pressing;
  }

  static thread_local bool claimedHere;
  const int pressureFd_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  std::size_t claimed_ = 0;  // by connections closing to serve a waiting one
  bool pressing_ = false;
  bool shuttingDown_ = false;
};

thread_local bool WorkerPool::claimedHere = false;

/// One accepted connection as the library's stream: nonblocking reads and writes with deadlines,
/// and the bookkeeping of the request head. A head beyond the limits is cut short (the library
/// reads it to an end of head that this stream supplies) and marked refused.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, SSL* ssl, const ServerLimits& limits, int stopFd)
      : fd_(fd), ssl_(ssl), limits_(limits), stopFd_(stopFd) {}

  /// Before each request: its head is counted and must be complete by the head deadline.
  void beginHead() {
    inHead_ = true;
    headBytes_ = 0;
    headerFields_ = 0;
    lineLength_ = 0;
    lineIsCr_ = false;
    headDeadline_ = after(limits_.headTimeout);
  }
  bool refused() const { return refused_; }
  /// The head of the last request ended before its blank line (cut off, timed out or malformed).
  bool headUnfinished() const { return inHead_; }

  /// Waits for the first byte of a request. With a pool, an idle connection gives way to a
  /// connection that waits for a worker.
  bool awaitRequest(Seconds idle, WorkerPool* pool) {
    const int pressureFd = pool ? pool->pressureFd() : -1;
    if (buffered() > 0 || (ssl_ && SSL_pending(ssl_) > 0)) return true;
    std::array<pollfd, 3> fds{{{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {pressureFd, POLLIN, 0}}};
    const SteadyTime deadline = after(idle);
    for (;;) {
      const int ready = poll(fds.data(), pressureFd >= 0 ? 3 : 2, millisecondsUntil(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || fds[1].revents) return false;
      if (fds[0].revents) return true;
      if (fds[2].revents && pool->claimForWaitingConnection()) return false;
    }
  }

  bool handshake() {
    const SteadyTime deadline = after(limits_.headTimeout);
    for (;;) {
      const int result = SSL_accept(ssl_);
      if (result == 1) return true;
      const int error = SSL_get_error(ssl_, result);
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
      if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) return false;
    }
  }

  bool is_readable() const override { return buffered() > 0 || waitFor(POLLIN, readDeadline()); }
  bool is_writable() const override { return waitFor(POLLOUT, after(limits_.ioTimeout)); }

  ssize_t read(char* out, std::size_t size) override {
    if (size == 0) return 0;
    if (refused_) return deliverEndOfHead(out, size);
    if (buffered() == 0 && !fill()) return eof_ ? 0 : -1;
    if (!inHead_) {
      const std::size_t n = std::min(size, buffered());
      std::memcpy(out, buffer_.data() + start_, n);
      start_ += n;
      return static_cast<ssize_t>(n);
    }
    // The head is handed out up to its end, byte by byte through the limits.
    std::size_t n = 0;
    while (n < size && buffered() > 0 && inHead_) {
      const char byte = buffer_[start_];
      if (++headBytes_ > limits_.maxHeadBytes) return refuse(out, size, n);
      if (byte == '\n') {
        if (lineIsCr_ && lineLength_ == 1) {
          inHead_ = false;  // the empty line: the body follows
        } else if (headBytes_ > lineLength_ + 1 && ++headerFields_ > limits_.maxHeaderFields) {
          return refuse(out, size, n);
        }
        lineLength_ = 0;
        lineIsCr_ = false;
      } else {
        lineIsCr_ = lineLength_ == 0 && byte == '\r';
        ++lineLength_;
      }
      out[n++] = byte;
      ++start_;
    }
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* data, std::size_t size) override {
    std::size_t written = 0;
    while (written < size) {
      const std::size_t chunk = std::min<std::size_t>(size - written, 1 << 20);
      ssize_t n;
      short want = POLLOUT;
      if (ssl_) {
        n = SSL_write(ssl_, data + written, static_cast<int>(chunk));
        if (n <= 0) {
          const int error = SSL_get_error(ssl_, static_cast<int>(n));
          if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return -1;
          want = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        }
      } else {
        n = ::send(fd_, data + written, chunk, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
      }
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (!waitFor(want, after(limits_.ioTimeout), /*stoppable=*/false)) {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { peerOrLocal(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { peerOrLocal(fd_, false, ip, port); }
  int socket() const override { return fd_; }

  /// After a refused head: stop sending, then read what the peer still sends for a moment, so
  /// that closing does not reset the connection before the peer has read the answer.
  void drain() {
    ::shutdown(fd_, SHUT_WR);
    const SteadyTime deadline = after(Seconds(1));
    char sink[16384];
    for (std::size_t total = 0; total < (8u << 20) && waitFor(POLLIN, deadline);) {
      const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
  }

 private:
  std::size_t buffered() const { return end_ - start_; }
  SteadyTime readDeadline() const { return inHead_ ? headDeadline_ : after(limits_.ioTimeout); }

  bool waitFor(short events, SteadyTime deadline, bool stoppable = true) const {
    std::array<pollfd, 2> fds{{{fd_, events, 0}, {stopFd_, POLLIN, 0}}};
    for (;;) {
      const int ready = poll(fds.data(), stoppable ? 2 : 1, millisecondsUntil(deadline));
      if (ready < 0 && errno == EINTR) continue;
      return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
  }

  bool fill() {
    start_ = end_ = 0;
    const SteadyTime deadline = readDeadline();
    for (;;) {
      ssize_t n;
      short want = POLLIN;
      if (ssl_) {
        n = SSL_read(ssl_, buffer_.data(), static_cast<int>(buffer_.size()));
        if (n <= 0) {
          const int error = SSL_get_error(ssl_, static_cast<int>(n));
          if (error == SSL_ERROR_ZERO_RETURN) eof_ = true;
          if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
          want = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        }
      } else {
        n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
        if (n == 0) eof_ = true;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
      }
      if (n > 0) {
        end_ = static_cast<std::size_t>(n);
        return true;
      }
      if (!waitFor(want, deadline)) return false;
    }
  }

  /// Hands out what was read before the limit, then ends the line and the head.
  ssize_t refuse(char* out, std::size_t size, std::size_t handedOut) {
    refused_ = true;
    inHead_ = false;
    if (handedOut > 0) return static_cast<ssize_t>(handedOut);
    return deliverEndOfHead(out, size);
  }

  ssize_t deliverEndOfHead(char* out, std::size_t size) {
    static constexpr char kEnd[] = "\r\n\r\n";
    if (endOfHeadSent_ >= 4) return -1;
    const std::size_t n = std::min(size, 4 - endOfHeadSent_);
    std::memcpy(out, kEnd + endOfHeadSent_, n);
    endOfHeadSent_ += n;
    return static_cast<ssize_t>(n);
  }

  const int fd_;
  SSL* const ssl_;
  const ServerLimits& limits_;
  const int stopFd_;
  std::array<char, 16384> buffer_{};
  std::size_t start_ = 0, end_ = 0;
  bool eof_ = false;
  bool inHead_ = false;
  SteadyTime headDeadline_{};
  std::size_t headBytes_ = 0, headerFields_ = 0, lineLength_ = 0;
  bool lineIsCr_ = false;
  bool refused_ = false;
  std::size_t endOfHeadSent_ = 0;
};

/// The connection whose request the current worker thread is routing.
thread_local const ConnectionStream* routing = nullptr;

}  // namespace

// --- the connection loop --------------------------------------------------------------------------

class LoopbackHttpServer::Connections {
 public:
  using ProcessRequest = std::function<bool(httplib::Stream&, bool closeAfter, bool& peerCloses,
                                            const std::function<void(httplib::Request&)>& setup)>;

  explicit Connections(const ServerLimits& limits) : limits_(limits), stopFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Connections() { ::close(stopFd_); }

  /// The library owns the pool and ends it (after every connection) when it stops listening.
  httplib::TaskQueue* newWorkerPool() { return pool_ = new WorkerPool(limits_.workers); }
  void stop() { eventfd_write(stopFd_, 1); }

  bool serve(int fd, SSL_CTX* tls, const ProcessRequest& process) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    SSL* ssl = tls ? SSL_new(tls) : nullptr;
    bool served = false;
    bool refused = false;
    {
      ConnectionStream stream(fd, ssl, limits_, stopFd_);
      if (!tls || (ssl && SSL_set_fd(ssl, fd) == 1 && stream.handshake())) {
        for (std::size_t i = 0; i < limits_.requestsPerConnection; ++i) {
          if (!stream.awaitRequest(limits_.idleTimeout, i == 0 ? nullptr : pool_)) break;
          stream.beginHead();
          bool peerCloses = false;
          routing = &stream;
          served = process(stream, i + 1 == limits_.requestsPerConnection, peerCloses,
                           [&stream, ssl](httplib::Request& req) {
                             req.ssl = ssl;
                             if (stream.refused()) {
                               req.headers.erase("Connection");
                               req.set_header("Connection", "close");
                             }
                           });
          routing = nullptr;
          refused = stream.refused();
          if (!served || peerCloses || refused || stream.headUnfinished()) break;
        }
      }
      if (refused) stream.drain();
    }
    if (ssl) {
      if (served && !refused) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return served;
  }

 private:
  const ServerLimits& limits_;
  const int stopFd_;
  WorkerPool* pool_ = nullptr;
};

namespace {

/// The library's server (plain or TLS) with connections served by `Connections`.
template <typename Base>
class Engine final : public Base {
 public:
  template <typename... Identity>
  explicit Engine(LoopbackHttpServer::Connections& connections, Identity&&... identity)
      : Base(std::forward<Identity>(identity)...), connections_(connections) {}

  int listeningSocket() const { return this->svr_sock_; }

 private:
  bool process_and_close_socket(socket_t sock) override {
    SSL_CTX* tls = nullptr;
    if constexpr (std::is_same_v<Base, httplib::SSLServer>) tls = this->ssl_context();
    return connections_.serve(sock, tls, [this](auto& stream, bool closeAfter, bool& peerCloses, const auto& setup) {
      return this->process_request(stream, closeAfter, peerCloses, setup);
    });
  }
  LoopbackHttpServer::Connections& connections_;
};

template <typename Base, typename... Identity>
std::unique_ptr<httplib::Server> makeEngine(LoopbackHttpServer::Connections& connections, std::function<int()>& listeningSocket,
                                            Identity&&... identity) {
  auto engine = std::make_unique<Engine<Base>>(connections, std::forward<Identity>(identity)...);
  listeningSocket = [raw = engine.get()] { return raw->listeningSocket(); };
  return engine;
}

}  // namespace

// --- LoopbackHttpServer ---------------------------------------------------------------------------

LoopbackHttpServer::LoopbackHttpServer(ServerLimits limits)
    : limits_(limits), connections_(std::make_unique<Connections>(limits_)),
      http_(makeEngine<httplib::Server>(*connections_, listeningSocket_)) {
  setPreRoutingHandler(nullptr);
}

LoopbackHttpServer::LoopbackHttpServer(const std::string& certificateFile, const std::string& privateKeyFile,
                                       ServerLimits limits)
    : limits_(limits), tls_(true), connections_(std::make_unique<Connections>(limits_)),
      http_(makeEngine<httplib::SSLServer>(*connections_, listeningSocket_, certificateFile.c_str(), privateKeyFile.c_str())) {
  setPreRoutingHandler(nullptr);
}

LoopbackHttpServer::LoopbackHttpServer(X509* certificate, EVP_PKEY* privateKey, ServerLimits limits)
    : limits_(limits), tls_(true), connections_(std::make_unique<Connections>(limits_)),
      http_(makeEngine<httplib::SSLServer>(*connections_, listeningSocket_, certificate, privateKey)) {
  setPreRoutingHandler(nullptr);
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

bool LoopbackHttpServer::valid() const { return http_->is_valid(); }

void LoopbackHttpServer::setPreRoutingHandler(httplib::Server::HandlerWithResponse handler) {
  preRouting_ = std::move(handler);
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (routing && routing->refused()) {
      res.status = 431;
      return httplib::Server::HandlerResponse::Handled;
    }
    return preRouting_ ? preRouting_(req, res) : httplib::Server::HandlerResponse::Unhandled;
  });
}

int LoopbackHttpServer::start(const std::string& host, int port, Seconds deadline) {
  if (thread_.joinable()) return port_;
  if (finished_) throw std::runtime_error("a stopped server does not start again");
  const std::string address = host + ":" + std::to_string(port);
  if (!valid()) throw std::runtime_error("cannot serve on " + address + ": the TLS certificate or key is unusable");
  // The library's Keep-Alive header tells clients these.
  http_->set_keep_alive_max_count(limits_.requestsPerConnection);
  http_->set_keep_alive_timeout(std::max<time_t>(1, static_cast<time_t>(limits_.idleTimeout.count())));
  // Reusing the address lets a restart bind while old connections linger; the library's default
  // would also let a second server share a port that is taken.
  http_->set_socket_options([](socket_t sock) {
    const int one = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  });
  http_->new_task_queue = [this] {
    {
      std::lock_guard lock(mutex_);
      listening_ = true;
    }
    changed_.notify_all();
    return connections_->newWorkerPool();
  };
  port_ = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    const int error = errno;
    throw std::runtime_error("cannot listen on " + address + ": " + std::strerror(error));
  }
  // The library's backlog of 5 drops connections that arrive together.
  ::listen(listeningSocket_(), SOMAXCONN);
  thread_ = std::thread([this] {
    http_->listen_after_bind();
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  });
  std::unique_lock lock(mutex_);
  const bool settled = changed_.wait_for(lock, deadline, [this] { return listening_ || finished_; });
  if (!listening_) {
    lock.unlock();
    stop();
    throw std::runtime_error("the server on " + host + ":" + std::to_string(port_) +
                             (settled ? " stopped listening at once" : " did not begin listening in time"));
  }
  return port_;
}

void LoopbackHttpServer::stop() {
  if (!thread_.joinable()) return;
  connections_->stop();
  {
    // The library only stops a server that has begun listening.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return listening_ || finished_; });
    if (!finished_) http_->stop();
  }
  thread_.join();
}

}  // namespace platform::server
