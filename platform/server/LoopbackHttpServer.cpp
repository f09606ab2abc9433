// SPDX-License-Identifier: Apache-2.0
#include "platform/server/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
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
  // Rounded up: a wait that ends before its deadline would only be repeated.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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

bool sameWithoutCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

/// Calls `take(name, value)` for each field line of `fields` (header field lines with CRLF line
/// ends, then the blank line), the value without the blanks around it, until `take` answers false.
template <typename Take>
void forEachField(std::string_view fields, Take take) {
  for (std::size_t at = 0; at < fields.size();) {
    const auto end = std::min(fields.find("\r\n", at), fields.size());
    const std::string_view line = fields.substr(at, end - at);
    at = end + 2;
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && !take(line.substr(0, colon), trimmed(line.substr(colon + 1)))) return;
  }
}

/// How a request's head frames its body.
struct Framing {
  int refusal = 0;  // 400 for a body framed ambiguously
  std::uint64_t length = 0;
  bool chunked = false;
  bool expectsContinue = false;  // the client waits for "100 Continue" before it sends the body
};

/// The framing that `fields` give the body. Ambiguous: Content-Length beside Transfer-Encoding,
/// Content-Length values that differ or are no numbers, a Transfer-Encoding other than one "chunked"
/// (the one coding the library reads), and any Transfer-Encoding in an HTTP/1.0 request.
Framing framingOf(std::string_view fields, bool http10) {
  Framing framing;
  bool lengthSeen = false;
  bool ambiguous = false;
  forEachField(fields, [&](std::string_view name, std::string_view value) {
    if (sameWithoutCase(name, "Expect")) framing.expectsContinue = sameWithoutCase(value, "100-continue");
    if (sameWithoutCase(name, "Transfer-Encoding")) {
      ambiguous = http10 || framing.chunked || !sameWithoutCase(value, "chunked");
      framing.chunked = true;
    }
    if (!sameWithoutCase(name, "Content-Length")) return !ambiguous;
    for (std::size_t from = 0; from <= value.size() && !ambiguous;) {
      const auto comma = std::min(value.find(',', from), value.size());
      const std::string_view one = trimmed(value.substr(from, comma - from));
      from = comma + 1;
      std::uint64_t length = 0;
      ambiguous = one.empty() || one.size() > 18 || one.find_first_not_of("0123456789") != std::string_view::npos;
      std::from_chars(one.data(), one.data() + one.size(), length);
      ambiguous = ambiguous || (lengthSeen && length != framing.length);
      framing.length = length;
      lengthSeen = true;
    }
    return !ambiguous;
  });
  if (ambiguous || (framing.chunked && lengthSeen)) return {400};
  return framing;
}

/// A token character (RFC 9110 5.6.2): what a method and a field name are made of.
bool isTokenCharacter(char byte) {
  return std::isalnum(static_cast<unsigned char>(byte)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(byte) != std::string_view::npos;
}

/// The minor version of `line` (a request line without its CRLF) when it is a method, one space, a
/// target without spaces or control characters, one space and "HTTP/1.0" or "HTTP/1.1"; otherwise -1.
int requestLineVersion(std::string_view line) {
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  if (first == 0 || first == std::string_view::npos || last <= first + 1) return -1;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  const bool valid = std::all_of(method.begin(), method.end(), isTokenCharacter) &&
                     std::all_of(target.begin(), target.end(),
                                 [](char byte) { return static_cast<unsigned char>(byte) > 0x20 && byte != 0x7f; });
  if (!valid) return -1;
  return version == "HTTP/1.1" ? 1 : version == "HTTP/1.0" ? 0 : -1;
}

/// Whether `value` is a host and an optional port (RFC 9112 3.2, RFC 3986 3.2.2): a name or an
/// address of the characters a host is made of, or an address in brackets, then a colon and a port
/// from 1 to 65535 if any.
bool isHostAndPort(std::string_view value) {
  static constexpr std::string_view kNameCharacters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=%";
  static constexpr std::string_view kAddressCharacters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=%:";
  std::size_t hostEnd = 0;
  if (value.starts_with('[')) {
    hostEnd = value.find(']');
    if (hostEnd == std::string_view::npos || hostEnd == 1) return false;
    const std::string_view address = value.substr(1, hostEnd - 1);
    if (address.find_first_not_of(kAddressCharacters) != std::string_view::npos) return false;
    ++hostEnd;
  } else {
    hostEnd = std::min(value.find(':'), value.size());
    if (hostEnd == 0 || value.substr(0, hostEnd).find_first_not_of(kNameCharacters) != std::string_view::npos) {
      return false;
    }
  }
  if (hostEnd == value.size()) return true;
  if (value[hostEnd] != ':') return false;
  const std::string_view port = value.substr(hostEnd + 1);
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  return error == std::errc() && end == port.data() + port.size() && number >= 1 && number <= 65535;
}

/// An HTTP/1.1 request names its host in one Host field; no request names it twice, or in a value
/// that is no host and port (an empty one included).
bool hostFieldValid(std::string_view fields, bool http11) {
  int hosts = 0;
  bool valid = true;
  forEachField(fields, [&](std::string_view name, std::string_view value) {
    if (!sameWithoutCase(name, "Host")) return true;
    valid = ++hosts == 1 && isHostAndPort(value);
    return valid;
  });
  return valid && (hosts == 1 || !http11);
}

/// The value of a hexadecimal digit, or -1.
int hexValue(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

/// Finds the end of a chunked body as its bytes come: chunk sizes in hex (with extensions), each
/// chunk's data and CRLF, the last chunk of size 0 and the CRLF that ends the body (the library
/// takes no trailer fields).
class ChunkScanner {
 public:
  /// Scans `bytes`, which follow those scanned before, up to the body's end: how many of them
  /// belong to the body, or nothing when they break its framing.
  std::optional<std::size_t> scan(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && step_ != Step::done) {
      if (step_ == Step::data) {
        const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(left_, bytes.size() - at));
        at += taken;
        left_ -= taken;
        if (left_ == 0) step_ = Step::dataCr;
        continue;
      }
      const char byte = bytes[at++];
      const auto expect = [&](char wanted, Step next) {
        step_ = next;
        return byte == wanted;
      };
      bool valid = true;
      switch (step_) {
        case Step::size:
          if (const int digit = hexValue(byte); digit >= 0) {
            valid = ++digits_ <= 15;
            left_ = left_ * 16 + static_cast<std::uint64_t>(digit);
          } else {
            valid = digits_ > 0 && (byte == ';' || byte == '\r');
            step_ = byte == ';' ? Step::extension : Step::sizeLf;
          }
          break;
        case Step::extension:
          valid = byte != '\n' && byte != '\0';
          if (byte == '\r') step_ = Step::sizeLf;
          break;
        case Step::sizeLf:
          valid = expect('\n', left_ == 0 ? Step::endCr : Step::data);
          announced_ += left_;
          break;
        case Step::dataCr:
          valid = expect('\r', Step::dataLf);
          break;
        case Step::dataLf:
          valid = expect('\n', Step::size);
          digits_ = 0;
          break;
        case Step::endCr:
          valid = expect('\r', Step::endLf);
          break;
        case Step::endLf:
          valid = expect('\n', Step::done);
          break;
        case Step::data:
        case Step::done:
          break;
      }
      if (!valid) return std::nullopt;
    }
    return at;
  }
  bool done() const { return step_ == Step::done; }
  /// The data bytes of the chunks whose sizes were scanned.
  std::uint64_t announced() const { return announced_; }

 private:
  enum class Step { size, extension, sizeLf, data, dataCr, dataLf, endCr, endLf, done };
  Step step_ = Step::size;
  int digits_ = 0;
  std::uint64_t left_ = 0;
  std::uint64_t announced_ = 0;
};

constexpr std::size_t kReadChunk = 16384;
/// A connection's buffer keeps no more room than this once the request that needed it is done.
constexpr std::size_t kKeptRoom = 4 * kReadChunk;

/// The bytes of request bodies that connections may hold at once, all of them together.
class BodyBudget {
 public:
  explicit BodyBudget(std::uint64_t limit) : limit_(limit) {}
  /// Counts `bytes` more; false (and nothing counted) when they would go beyond the limit.
  bool take(std::uint64_t bytes) {
    for (std::uint64_t used = used_.load();;) {
      if (bytes > limit_ - used) return false;
      if (used_.compare_exchange_weak(used, used + bytes)) return true;
    }
  }
  void give(std::uint64_t bytes) { used_ -= bytes; }
  std::uint64_t limit() const { return limit_; }

 private:
  const std::uint64_t limit_;
  std::atomic<std::uint64_t> used_ = 0;
};

/// The addresses of a connection's two ends.
struct ConnectionAddresses {
  std::string remoteIp, localIp;
  int remotePort = 0, localPort = 0;
};

/// One accepted connection: its socket, its TLS state, what was read of it and how far its request
/// head has come. Owned by one thread at a time: the loop while it waits, a worker while it is served.
struct Connection {
  enum class Phase { handshake, request, draining };

  Connection(int fd, SSL* ssl, std::atomic<std::size_t>& openCount, BodyBudget& bodies)
      : fd(fd), ssl(ssl), openCount(openCount), bodies(bodies) {
    ++openCount;
  }
  ~Connection() {
    bodies.give(bodyHeld);
    if (ssl) SSL_free(ssl);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    --openCount;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::size_t buffered() const { return end - start; }

  /// Room for at least `bytes` more after what is buffered.
  char* room(std::size_t bytes) {
    if (start == end) start = end = 0;
    if (data.size() - end < bytes && start > 0) {
      std::memmove(data.data(), data.data() + start, end - start);
      end -= start;
      start = 0;
    }
    if (data.size() - end < bytes) data.resize(end + bytes);
    return data.data() + end;
  }

  /// Reads what is there without waiting: >0 bytes read, 0 the peer ended, -1 nothing yet
  /// (`wantWrite` when TLS waits to write), -2 failed. Through `scratch` (of kReadChunk bytes) the
  /// buffer grows only by what came, for connections that wait in numbers.
  ssize_t readSome(bool& wantWrite, char* scratch = nullptr) {
    wantWrite = false;
    char* into = scratch ? scratch : room(kReadChunk);
    const auto took = [&](std::size_t n) {
      if (scratch) std::memcpy(room(n), scratch, n);
      end += n;
      return static_cast<ssize_t>(n);
    };
    if (ssl) {
      const int n = SSL_read(ssl, into, static_cast<int>(kReadChunk));
      if (n > 0) return took(static_cast<std::size_t>(n));
      const int error = SSL_get_error(ssl, n);
      if (error == SSL_ERROR_ZERO_RETURN) return 0;
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        wantWrite = error == SSL_ERROR_WANT_WRITE;
        return -1;
      }
      return -2;
    }
    const ssize_t n = ::recv(fd, into, kReadChunk, 0);
    if (n > 0) return took(static_cast<std::size_t>(n));
    if (n == 0) return 0;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
  }

  /// Starts the next request at what is buffered.
  void beginRequest() {
    releaseBody();
    headBytes = headerFields = lineLength = requestLineBytes = requestBytes = 0;
    afterCr = inFieldName = headComplete = requestComplete = bodyTimed = false;
    framing = {};
    chunks = {};
    refusal = 0;
  }

  /// Scans the buffered bytes of the request not scanned yet; true once the request is complete
  /// (its head and its body, of at most `bodyLimit` bytes as sent, chunk framing included) or refused.
  bool scanRequest(const ServerLimits& limits, std::uint64_t bodyLimit) {
    if (!headComplete && !scanHead(limits, bodyLimit)) return false;
    if (requestComplete) return true;
    const std::size_t body = buffered() - headBytes;
    if (!framing.chunked) {
      requestComplete = body >= framing.length;
      requestBytes = headBytes + framing.length;
      return requestComplete;
    }
    const std::size_t scanned = requestBytes - headBytes;
    const auto taken = chunks.scan({data.data() + start + requestBytes, body - scanned});
    if (!taken) return refuse(400);
    requestBytes += *taken;
    const std::uint64_t held = std::max<std::uint64_t>(chunks.announced(), requestBytes - headBytes);
    if (held > bodyLimit) return refuse(413);
    if (!holdBody(held)) return refuse(bodyBeyondBudget(held));
    requestComplete = chunks.done();
    return requestComplete;
  }

  /// Scans the head: lines end with CRLF, hold no NUL, and after the request line each is a field
  /// name (a token) and a colon, until the blank line.
  bool scanHead(const ServerLimits& limits, std::uint64_t bodyLimit) {
    while (!headComplete && headBytes < buffered()) {
      const char byte = data[start + headBytes];
      if (++headBytes > limits.maxHeadBytes) return refuse(requestLineBytes == 0 ? 414 : 431);
      if (afterCr) {
        if (byte != '\n') return refuse(400);
        afterCr = false;
        if (lineLength == 0) {
          headComplete = true;  // the blank line: the body follows
        } else if (requestLineBytes == 0) {
          requestLineBytes = headBytes;
        } else if (inFieldName) {
          return refuse(400);  // no colon
        } else if (++headerFields > limits.maxHeaderFields) {
          return refuse(431);
        }
        lineLength = 0;
        inFieldName = requestLineBytes > 0;
        continue;
      }
      if (byte == '\r') {
        afterCr = true;
        continue;
      }
      if (byte == '\n' || byte == '\0') return refuse(400);
      if (++lineLength > ServerLimits::maxHeaderFieldBytes - 2 && requestLineBytes > 0) return refuse(431);
      if (inFieldName) {
        if (byte == ':') {
          if (lineLength == 1) return refuse(400);
          inFieldName = false;
        } else if (!isTokenCharacter(byte)) {
          return refuse(400);  // a space before the colon, a folded line, no name
        }
      }
    }
    if (!headComplete) return false;
    if (requestLineBytes > 0) {
      const int minorVersion = requestLineVersion({data.data() + start, requestLineBytes - 2});
      if (minorVersion < 0) return refuse(400, /*keepRequestLine=*/false);
      const std::string_view fields(data.data() + start + requestLineBytes, headBytes - requestLineBytes);
      if (!hostFieldValid(fields, minorVersion == 1)) return refuse(400);
      framing = framingOf(fields, minorVersion == 0);
      if (framing.refusal != 0) return refuse(framing.refusal);
      if (framing.length > bodyLimit) return refuse(413);
      if (!holdBody(framing.length)) return refuse(bodyBeyondBudget(framing.length));
    }
    requestBytes = headBytes;
    return true;
  }

  /// Counts `bytes` of this request's body, in all, against the budget of every connection's bodies;
  /// false (and nothing more counted) beyond it.
  bool holdBody(std::uint64_t bytes) {
    if (bytes <= bodyHeld) return true;
    if (!bodies.take(bytes - bodyHeld)) return false;
    bodyHeld = bytes;
    return true;
  }
  /// A body that the budget cannot take: 413 when it never could, 503 while other bodies fill it.
  int bodyBeyondBudget(std::uint64_t bytes) const { return bytes > bodies.limit() ? 413 : 503; }
  /// The request's body is done with: its count goes back to the budget, and room that it needed
  /// is not kept for the requests after it.
  void releaseBody() {
    bodies.give(std::exchange(bodyHeld, 0));
    if (data.capacity() > kKeptRoom) {
      std::vector<char>(data.begin() + static_cast<std::ptrdiff_t>(start),
                        data.begin() + static_cast<std::ptrdiff_t>(end))
          .swap(data);
      start = 0;
      end = data.size();
    }
  }

  /// What the library reads of a refused request is its request line alone (when there is a whole
  /// one that it can read and that `keepRequestLine` lets through), so that it routes the request
  /// and the refusal is answered; the rest of the request is never read and the connection closes
  /// after the answer.
  bool refuse(int status, bool keepRequestLine = true) {
    refusal = status;
    releaseBody();
    std::string head = keepRequestLine && requestLineBytes > 0 && requestLineBytes <= ServerLimits::maxHeaderFieldBytes
                           ? std::string(data.data() + start, requestLineBytes)
                           : std::string("GET / HTTP/1.1\r\n");
    head += "\r\n";
    data.assign(head.begin(), head.end());
    start = 0;
    end = head.size();
    headBytes = requestBytes = head.size();
    framing = {};
    headComplete = requestComplete = true;
    return true;
  }

  /// Both ends' addresses, looked up once: the library asks for them with every request.
  const ConnectionAddresses& addresses() {
    if (!knownAddresses) {
      knownAddresses.emplace();
      peerOrLocal(fd, true, knownAddresses->remoteIp, knownAddresses->remotePort);
      peerOrLocal(fd, false, knownAddresses->localIp, knownAddresses->localPort);
    }
    return *knownAddresses;
  }

  const int fd;
  SSL* const ssl;
  std::optional<ConnectionAddresses> knownAddresses;
  std::atomic<std::size_t>& openCount;
  BodyBudget& bodies;
  std::uint64_t bodyHeld = 0;  // of the budget, for the body of the request being read or served
  Phase phase = Phase::request;
  std::vector<char> data;
  std::size_t start = 0, end = 0;  // the unread bytes
  bool peerEnded = false;

  // The request being read, from `start`: its head, then its body.
  std::size_t headBytes = 0, headerFields = 0, lineLength = 0, requestLineBytes = 0;
  bool afterCr = false;      // the last byte scanned was a CR
  bool inFieldName = false;  // a field line's colon is still to come
  bool headComplete = false;
  Framing framing;
  ChunkScanner chunks;
  std::size_t requestBytes = 0;  // of the head and of the body scanned so far
  bool requestComplete = false;
  bool bodyTimed = false;  // the body's deadline is set
  int refusal = 0;         // the status that answers the request instead of its route

  std::size_t requestsServed = 0;
  std::size_t drained = 0;
  // While its peer is slow to take an answer: its place among the slow peers (under the pool's lock).
  std::optional<std::list<Connection*>::iterator> slowPeer;
  SteadyTime deadline{};
  std::multimap<SteadyTime, Connection*>::iterator timer{};
  bool timed = false;
};

/// The bytes of an answer the system takes for a peer before the peer has read them (its default
/// grows to megabytes): a peer that reads nothing costs no more, and writing for it ends sooner.
constexpr int kSendBuffer = 256 * 1024;

/// A peer that takes none of an answer for this long is slow (at once while other connections wait
/// for a worker): its worker has another stand in.
constexpr Seconds kSlowPeer{0.02};

/// What a stream tells its pool of a peer slow to take its answer.
struct SlowPeerHooks {
  /// Readable while other connections wait for a worker.
  int othersWait = -1;
  /// Once, when the peer is found slow.
  std::function<void()> isSlow;
  /// Then each time the slow peer has taken more.
  std::function<void()> tookMore;
};

/// A connection as the library's stream while a worker serves it: its request is in the buffer
/// whole, and a read past its end finds the end of the stream (the library then reads no body where
/// the head frames none, and never the next request). Writes wait with deadlines; a peer that takes
/// nothing for `kSlowPeer`, or while other connections wait for a worker, is slow, and `hooks` hear
/// of it.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const ServerLimits& limits, SlowPeerHooks hooks)
      : c_(connection), limits_(limits), hooks_(std::move(hooks)) {}

  /// Bytes of the request the library read.
  std::size_t consumed() const { return consumed_; }
  /// Whether the peer was found slow.
  bool slowPeer() const { return slowPeer_; }

  bool is_readable() const override { return consumed_ < c_.requestBytes; }
  /// Without a wait of its own: `write` waits for room, with its deadline.
  bool is_writable() const override { return true; }

  ssize_t read(char* out, std::size_t size) override {
    const std::size_t n = std::min(size, c_.requestBytes - consumed_);
    std::memcpy(out, c_.data.data() + c_.start, n);
    c_.start += n;
    consumed_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* data, std::size_t size) override {
    std::size_t written = 0;
    while (written < size) {
      const std::size_t chunk = std::min<std::size_t>(size - written, 1 << 20);
      ssize_t n;
      short want = POLLOUT;
      if (c_.ssl) {
        n = SSL_write(c_.ssl, data + written, static_cast<int>(chunk));
        if (n <= 0) {
          const int error = SSL_get_error(c_.ssl, static_cast<int>(n));
          if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return -1;
          want = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        }
      } else {
        n = ::send(c_.fd, data + written, chunk, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
      }
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (!waitForPeer(want)) {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    const auto& known = c_.addresses();
    ip = known.remoteIp;
    port = known.remotePort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    const auto& known = c_.addresses();
    ip = known.localIp;
    port = known.localPort;
  }
  int socket() const override { return c_.fd; }

 private:
  /// Waits for the peer to take more of the answer (or, under TLS, to send what the handshake needs).
  bool waitForPeer(short events) {
    const SteadyTime deadline = after(limits_.ioTimeout);
    if (!slowPeer_) {
      if (waitFor(events, std::min(deadline, after(kSlowPeer)), hooks_.othersWait) == Wait::peerReady) return true;
      slowPeer_ = true;
      hooks_.isSlow();
    }
    if (waitFor(events, deadline) != Wait::peerReady) return false;
    hooks_.tookMore();
    return true;
  }

  enum class Wait { peerReady, othersWait, timedOut };

  /// Waits for `events` on the connection until `deadline`, or until `othersWait` is readable.
  Wait waitFor(short events, SteadyTime deadline, int othersWait = -1) const {
    std::array<pollfd, 2> fds{{{c_.fd, events, 0}, {othersWait, POLLIN, 0}}};
    for (;;) {
      const int ready = poll(fds.data(), othersWait >= 0 ? 2 : 1, millisecondsUntil(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return Wait::timedOut;
      return fds[0].revents != 0 ? Wait::peerReady : Wait::othersWait;
    }
  }

  Connection& c_;
  const ServerLimits& limits_;
  const SlowPeerHooks hooks_;
  std::size_t consumed_ = 0;
  bool slowPeer_ = false;
};

/// The connection whose request the current worker thread is routing.
thread_local const Connection* routing = nullptr;

// What the loop's events name besides connections.
char listenTag, stopTag, wakeTag;

/// After a refused head, what the peer still sends is read for a moment (so that closing does not
/// reset the connection before the peer has read the answer), up to this much.
constexpr std::size_t kMaxDrained = 8u << 20;
constexpr Seconds kDrainTime{1};

}  // namespace

// --- the connection loop and the workers -------------------------------------------------------------

class LoopbackHttpServer::Connections {
 public:
  using ProcessRequest = std::function<bool(httplib::Stream&, bool closeAfter, bool& peerCloses,
                                            const std::function<void(httplib::Request&)>& setup)>;

  /// `bodyLimit`: the largest request body taken (the library's payload limit); beyond it, 413.
  Connections(const ServerLimits& limits, std::uint64_t bodyLimit, ProcessRequest process)
      : limits_(limits),
        bodyLimit_(bodyLimit),
        process_(std::move(process)),
        stopFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        epollFd_(epoll_create1(EPOLL_CLOEXEC)),
        pressureFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        spareFd_(::open("/dev/null", O_RDONLY | O_CLOEXEC)),
        bodies_(limits.maxBufferedBodyBytes) {}

  ~Connections() {
    stop();
    for (int fd : {stopFd_, wakeFd_, epollFd_, pressureFd_, spareFd_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  /// Serves the listening socket `listenFd` (not taken over) until `stop()`.
  void start(int listenFd, SSL_CTX* tls) {
    listenFd_ = listenFd;
    tls_ = tls;
    fcntl(listenFd_, F_SETFL, fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
    watch(listenFd_, EPOLLIN, &listenTag, EPOLL_CTL_ADD);
    watch(stopFd_, EPOLLIN, &stopTag, EPOLL_CTL_ADD);
    watch(wakeFd_, EPOLLIN, &wakeTag, EPOLL_CTL_ADD);
    running_ = workerCount();
    for (std::size_t i = 0; i < running_; ++i) workers_.emplace_back([this] { work(); });
    loop_ = std::thread([this] { run(); });
  }

  /// Ends waiting and queued connections and waits for the requests being served.
  void stop() {
    if (!loop_.joinable()) return;
    eventfd_write(stopFd_, 1);
    loop_.join();
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    jobsChanged_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard lock(mutex_);
    jobs_.clear();
    returned_.clear();
  }

 private:
  // --- the loop: accepts, handshakes, idle connections and heads --------------------------------

  void run() {
    std::array<epoll_event, 256> events{};
    for (;;) {
      const int ready = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), nextTimeout());
      if (ready < 0 && errno != EINTR) break;
      bool stopped = false;
      for (int i = 0; i < std::max(ready, 0); ++i) {
        void* tag = events[i].data.ptr;
        if (tag == &stopTag)
          stopped = true;
        else if (tag == &listenTag)
          acceptAll();
        else if (tag == &wakeTag)
          takeReturned();
        else if (owned_.count(static_cast<Connection*>(tag)))
          advance(*static_cast<Connection*>(tag));
      }
      if (stopped) break;
      expireDeadlines();
    }
    timers_.clear();
    owned_.clear();
  }

  int nextTimeout() const { return timers_.empty() ? -1 : millisecondsUntil(timers_.begin()->first); }

  void watch(int fd, std::uint32_t events, void* tag, int operation) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = tag;
    epoll_ctl(epollFd_, operation, fd, &event);
  }

  void setDeadline(Connection& c, SteadyTime deadline) {
    if (c.timed) timers_.erase(c.timer);
    c.deadline = deadline;
    c.timer = timers_.emplace(deadline, &c);
    c.timed = true;
  }

  void close(Connection& c) {
    if (c.timed) timers_.erase(c.timer);
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    owned_.erase(&c);
  }

  void acceptAll() {
    for (;;) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE) refuseWithSpareDescriptor();
        return;
      }
      if (open_ >= limits_.maxConnections) {
        answerUnavailable(fd);
        continue;
      }
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
      SSL* ssl = tls_ ? SSL_new(tls_) : nullptr;
      if (tls_ && (!ssl || SSL_set_fd(ssl, fd) != 1)) {
        if (ssl) SSL_free(ssl);
        ::close(fd);
        continue;
      }
      auto connection = std::make_unique<Connection>(fd, ssl, open_, bodies_);
      Connection& c = *connection;
      owned_.emplace(&c, std::move(connection));
      watch(fd, EPOLLIN, &c, EPOLL_CTL_ADD);
      if (ssl) {
        c.phase = Connection::Phase::handshake;
        setDeadline(c, after(limits_.headTimeout));
      } else {
        c.beginRequest();
        setDeadline(c, after(limits_.idleTimeout));
      }
    }
  }

  /// Out of descriptors: the spare one makes room to take the connection and answer it.
  void refuseWithSpareDescriptor() {
    if (spareFd_ < 0) return;
    ::close(spareFd_);
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) answerUnavailable(fd);
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

  void answerUnavailable(int fd) {
    if (!tls_) {
      static constexpr std::string_view kAnswer =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nConnection: close\r\n\r\n";
      [[maybe_unused]] const auto sent = ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
  }

  /// Moves `c` on with what its socket has for it.
  void advance(Connection& c) {
    if (c.phase == Connection::Phase::handshake) {
      const int result = SSL_accept(c.ssl);
      if (result != 1) {
        const int error = SSL_get_error(c.ssl, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
          watch(c.fd, error == SSL_ERROR_WANT_READ ? EPOLLIN : EPOLLOUT, &c, EPOLL_CTL_MOD);
        } else {
          close(c);
        }
        return;
      }
      c.phase = Connection::Phase::request;
      c.beginRequest();
      setDeadline(c, after(limits_.idleTimeout));
      watch(c.fd, EPOLLIN, &c, EPOLL_CTL_MOD);
    }
    if (c.phase == Connection::Phase::draining) return drain(c);
    // A request: read what there is, a chunk at a time, until its head and its body are complete.
    const bool started = c.buffered() > 0;
    while (!c.scanRequest(limits_, bodyLimit_)) {
      bool wantWrite = false;
      const ssize_t n = c.readSome(wantWrite, scratch_.data());
      if (n == -1) {
        watch(c.fd, wantWrite ? EPOLLOUT : EPOLLIN, &c, EPOLL_CTL_MOD);
        if (c.headComplete && !c.bodyTimed) {
          c.bodyTimed = true;
          setDeadline(c, after(limits_.bodyTimeout));
          if (c.framing.expectsContinue && !askForBody(c)) return close(c);
        } else if (!started && c.buffered() > 0) {
          setDeadline(c, after(limits_.headTimeout));
        }
        return;
      }
      if (n <= 0) return close(c);  // the peer left, or its connection failed, with its request unfinished
    }
    dispatch(c);
  }

  void expireDeadlines() {
    const auto now = std::chrono::steady_clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
      Connection& c = *timers_.begin()->second;
      timers_.erase(timers_.begin());
      c.timed = false;
      // A request begun and not finished in time is answered; any other wait just ends.
      if (c.phase == Connection::Phase::request && c.buffered() > 0) {
        c.refuse(408);
        dispatch(c);
      } else {
        close(c);
      }
    }
  }

  void drain(Connection& c) {
    char sink[16384];
    for (;;) {
      const ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      if (n <= 0) return close(c);
      c.drained += static_cast<std::size_t>(n);
      if (c.drained >= kMaxDrained) return close(c);
    }
  }

  /// Hands `c` with its complete head to a worker.
  void dispatch(Connection& c) {
    if (c.timed) timers_.erase(c.timer);
    c.timed = false;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    auto owned = owned_.find(&c);
    auto job = std::move(owned->second);
    owned_.erase(owned);
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      updatePressure();
    }
    jobsChanged_.notify_one();
  }

  /// A client that sent "Expect: 100-continue" sends its body once told to; false when the
  /// connection did not take the interim answer.
  static bool askForBody(Connection& c) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    const auto size = static_cast<int>(kContinue.size());
    if (c.ssl) return SSL_write(c.ssl, kContinue.data(), size) == size;
    return ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL) == size;
  }

  /// Connections that workers are done with for now: they wait for their next request or drain.
  void takeReturned() {
    eventfd_t count;
    eventfd_read(wakeFd_, &count);
    std::vector<std::unique_ptr<Connection>> returned;
    {
      std::lock_guard lock(mutex_);
      returned.swap(returned_);
    }
    for (auto& connection : returned) {
      Connection& c = *connection;
      owned_.emplace(&c, std::move(connection));
      watch(c.fd, EPOLLIN, &c, EPOLL_CTL_ADD);
      if (c.phase == Connection::Phase::draining) {
        setDeadline(c, after(kDrainTime));
        drain(c);
      } else {
        // Waiting for the next request (bytes of it may be buffered already): no room kept for more.
        if (c.buffered() == 0) {
          std::vector<char>().swap(c.data);
          c.start = c.end = 0;
        }
        setDeadline(c, after(c.buffered() > 0 ? limits_.headTimeout : limits_.idleTimeout));
        advance(c);
      }
    }
  }

  // --- the workers ----------------------------------------------------------------------------------

  /// The worker that calls it waits for the slow peer of `c`: unless the pool is stopping, a new
  /// worker stands in for it, so that `limits_.workers` serve the others. Beyond `maxSlowPeers`,
  /// the peer that has gone longest without taking any is dropped, and its worker, soon free,
  /// stands in instead.
  void standInForSlowPeer(Connection& c) {
    std::lock_guard lock(mutex_);
    ++waitingForPeers_;
    c.slowPeer = slowPeers_.insert(slowPeers_.end(), &c);
    if (slowPeers_.size() > limits_.maxSlowPeers) return dropLongestWaitingPeer();
    if (stopping_ || running_ - waitingForPeers_ >= workerCount()) return;
    for (const auto id : retired_) {
      const auto retired = std::find_if(workers_.begin(), workers_.end(), [id](auto& w) { return w.get_id() == id; });
      retired->join();
      workers_.erase(retired);
    }
    retired_.clear();
    ++running_;
    workers_.emplace_back([this] { work(); });
  }

  /// The peer of `c`, whose worker `standInForSlowPeer` stood in for, has taken its answer (or was
  /// dropped): one worker too many ends once it is free.
  void slowPeerDone(Connection& c) {
    std::lock_guard lock(mutex_);
    --waitingForPeers_;
    if (c.slowPeer) slowPeers_.erase(*std::exchange(c.slowPeer, std::nullopt));
    jobsChanged_.notify_one();
  }

  /// The slow peer of `c` has taken more of its answer: of the slow peers, it has waited least.
  void slowPeerTookMore(Connection& c) {
    std::lock_guard lock(mutex_);
    if (c.slowPeer) slowPeers_.splice(slowPeers_.end(), slowPeers_, *c.slowPeer);
  }

  /// Ends the wait of the worker whose peer has gone longest without taking any: its socket takes
  /// no more, and it closes with a reset, dropping what the peer did not take. Called with the
  /// mutex held; the connection stays open until its worker, which owns it, calls `slowPeerDone`.
  void dropLongestWaitingPeer() {
    Connection& longest = *slowPeers_.front();
    slowPeers_.pop_front();
    longest.slowPeer.reset();
    const linger reset{1, 0};
    setsockopt(longest.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::shutdown(longest.fd, SHUT_RDWR);
  }

  std::size_t workerCount() const { return std::max<std::size_t>(1, limits_.workers); }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto surplus = [&] { return running_ - waitingForPeers_ > workerCount(); };
      if (surplus()) {
        --running_;
        retired_.push_back(std::this_thread::get_id());
        return;
      }
      ++idleWorkers_;
      updatePressure();
      jobsChanged_.wait(lock, [&] { return !jobs_.empty() || stopping_ || surplus(); });
      --idleWorkers_;
      if (jobs_.empty() && !stopping_) continue;  // one too many: it ends
      if (jobs_.empty()) return;
      auto connection = std::move(jobs_.front());
      jobs_.pop_front();
      updatePressure();
      lock.unlock();
      const bool keep = serve(*connection);
      lock.lock();
      if (keep && !stopping_) {
        returned_.push_back(std::move(connection));
        eventfd_write(wakeFd_, 1);
      } else {
        connection.reset();
      }
    }
  }

  /// Answers the connection's requests that are complete; whether it stays open (waiting for its
  /// next request, or draining after a refusal).
  bool serve(Connection& c) {
    for (;;) {
      const bool refused = c.refusal != 0;
      const bool last = ++c.requestsServed >= limits_.requestsPerConnection;
      bool peerCloses = false;
      ConnectionStream stream(
          c, limits_, {pressureFd_, [this, &c] { standInForSlowPeer(c); }, [this, &c] { slowPeerTookMore(c); }});
      routing = &c;
      const bool answered = process_(stream, last || refused, peerCloses, [&c](httplib::Request& req) {
        req.ssl = c.ssl;
        req.headers.erase("Expect");  // the body is here: the loop asked for it where the client waited
        if (c.refusal != 0) {
          req.headers.erase("Connection");
          req.set_header("Connection", "close");
        }
      });
      routing = nullptr;
      if (stream.slowPeer()) slowPeerDone(c);
      if (refused && answered) {
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Connection::Phase::draining;
        return true;
      }
      // The library stops before the end of a request line it cannot read.
      if (!answered || refused || last || peerCloses || stream.consumed() < c.headBytes) {
        if (answered && c.ssl) SSL_shutdown(c.ssl);
        return false;
      }
      c.start += c.requestBytes - stream.consumed();  // a body its route did not read
      c.beginRequest();
      if (c.scanRequest(limits_, bodyLimit_)) continue;
      const NextHead next = lingerForNextHead(c);
      if (next == NextHead::none) return false;
      if (next == NextHead::notYet) return true;  // the loop waits for it
    }
  }

  enum class NextHead { complete, notYet, none };

  /// A client that sends its next request as soon as it has its answer is served on without
  /// passing through the loop: the worker waits a moment for it, unless other connections wait
  /// for a worker. Only a request that is complete is served here.
  NextHead lingerForNextHead(Connection& c) {
    const auto until = after(limits_.lingerForNextRequest);
    // The wait comes first, so that a read finds bytes, unless some may be here already (part of a
    // request read with the last one, or TLS records decrypted).
    bool wait = c.buffered() == 0 && !(c.ssl && SSL_pending(c.ssl) > 0);
    for (;;) {
      if (wait) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return NextHead::notYet;
        std::array<pollfd, 3> fds{{{c.fd, POLLIN, 0}, {pressureFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}}};
        const timespec time{0, static_cast<long>(std::min<std::int64_t>(left.count(), 999'999'999))};
        const int ready = ppoll(fds.data(), fds.size(), &time, nullptr);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || fds[0].revents == 0) return NextHead::notYet;
      }
      bool wantWrite = false;
      const ssize_t n = c.readSome(wantWrite);
      if (n > 0) {
        if (c.scanRequest(limits_, bodyLimit_)) return NextHead::complete;
        wait = false;  // more may have come than one read takes
        continue;
      }
      if (n == 0 || n == -2) return c.buffered() > 0 ? NextHead::notYet : NextHead::none;
      if (c.buffered() > 0 || wantWrite) return NextHead::notYet;
      wait = true;
    }
  }

  /// Readable while connections wait for a worker and none is free. Called with the mutex held.
  void updatePressure() {
    const bool pressing = jobs_.size() > idleWorkers_;
    if (pressing == pressing_) return;
    eventfd_t count;
    if (pressing)
      eventfd_write(pressureFd_, 1);
    else
      eventfd_read(pressureFd_, &count);
    pressing_ = pressing;
  }

  const ServerLimits& limits_;
  const std::uint64_t bodyLimit_;
  const ProcessRequest process_;
  const int stopFd_, wakeFd_, epollFd_, pressureFd_;
  int spareFd_;
  int listenFd_ = -1;
  SSL_CTX* tls_ = nullptr;
  std::atomic<std::size_t> open_ = 0;  // connections accepted and not closed yet
  BodyBudget bodies_;                  // of every connection, which refer to it
  std::thread loop_;
  std::vector<std::thread> workers_;

  // The loop's own.
  std::array<char, kReadChunk> scratch_{};
  std::unordered_map<Connection*, std::unique_ptr<Connection>> owned_;
  std::multimap<SteadyTime, Connection*> timers_;

  std::mutex mutex_;  // guards what follows
  std::condition_variable jobsChanged_;
  std::deque<std::unique_ptr<Connection>> jobs_;
  std::vector<std::unique_ptr<Connection>> returned_;
  std::size_t running_ = 0;               // workers that have not ended
  std::size_t waitingForPeers_ = 0;       // of them, those that a new worker stood in for
  std::list<Connection*> slowPeers_;      // their connections not dropped, longest without taking any first
  std::vector<std::thread::id> retired_;  // workers that ended, to be joined
  std::size_t idleWorkers_ = 0;
  bool pressing_ = false;
  bool stopping_ = false;
};

namespace {

/// The library's server (plain or TLS), whose requests `Connections` hands to it.
template <typename Base>
class Engine final : public Base {
 public:
  template <typename... Identity>
  explicit Engine(Identity&&... identity) : Base(std::forward<Identity>(identity)...) {}

  int listeningSocket() const { return this->svr_sock_; }
  void closeListeningSocket() {
    const int fd = this->svr_sock_.exchange(INVALID_SOCKET);
    if (fd != INVALID_SOCKET) ::close(fd);
  }
  std::uint64_t payloadLimit() const { return this->payload_max_length_; }
  SSL_CTX* tlsContext() {
    if constexpr (std::is_same_v<Base, httplib::SSLServer>) return this->ssl_context();
    return nullptr;
  }
  bool process(httplib::Stream& stream, bool closeAfter, bool& peerCloses,
               const std::function<void(httplib::Request&)>& setup) {
    return this->process_request(stream, closeAfter, peerCloses, setup);
  }
};

template <typename Base, typename... Identity>
std::unique_ptr<httplib::Server> makeEngine(Identity&&... identity) {
  return std::make_unique<Engine<Base>>(std::forward<Identity>(identity)...);
}

}  // namespace

// --- LoopbackHttpServer ---------------------------------------------------------------------------

LoopbackHttpServer::LoopbackHttpServer(ServerLimits limits) : limits_(limits), http_(makeEngine<httplib::Server>()) {
  setPreRoutingHandler(nullptr);
}

LoopbackHttpServer::LoopbackHttpServer(const std::string& certificateFile, const std::string& privateKeyFile,
                                       ServerLimits limits)
    : limits_(limits),
      tls_(true),
      http_(makeEngine<httplib::SSLServer>(certificateFile.c_str(), privateKeyFile.c_str())) {
  setPreRoutingHandler(nullptr);
}

LoopbackHttpServer::LoopbackHttpServer(X509* certificate, EVP_PKEY* privateKey, ServerLimits limits)
    : limits_(limits), tls_(true), http_(makeEngine<httplib::SSLServer>(certificate, privateKey)) {
  setPreRoutingHandler(nullptr);
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

bool LoopbackHttpServer::valid() const { return http_->is_valid(); }

void LoopbackHttpServer::setPreRoutingHandler(httplib::Server::HandlerWithResponse handler) {
  preRouting_ = std::move(handler);
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (routing && routing->refusal != 0) {
      res.status = routing->refusal;
      if (res.status == 503) res.set_header("Retry-After", "1");
      return httplib::Server::HandlerResponse::Handled;
    }
    return preRouting_ ? preRouting_(req, res) : httplib::Server::HandlerResponse::Unhandled;
  });
}

int LoopbackHttpServer::start(const std::string& host, int port) {
  if (connections_) return port_;
  if (started_) throw std::runtime_error("a stopped server does not start again");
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
  port_ = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    const int error = errno;
    throw std::runtime_error("cannot listen on " + address + ": " + std::strerror(error));
  }
  started_ = true;
  const auto engine = [this](auto* typed) {
    // The library's backlog of 5 drops connections that arrive together.
    ::listen(typed->listeningSocket(), SOMAXCONN);
    connections_ = std::make_unique<Connections>(
        limits_, typed->payloadLimit(),
        [typed](httplib::Stream& stream, bool closeAfter, bool& peerCloses, const auto& setup) {
          return typed->process(stream, closeAfter, peerCloses, setup);
        });
    connections_->start(typed->listeningSocket(), typed->tlsContext());
  };
  if (tls_)
    engine(static_cast<Engine<httplib::SSLServer>*>(http_.get()));
  else
    engine(static_cast<Engine<httplib::Server>*>(http_.get()));
  return port_;
}

void LoopbackHttpServer::stop() {
  if (!connections_) return;
  connections_.reset();
  if (tls_)
    static_cast<Engine<httplib::SSLServer>*>(http_.get())->closeListeningSocket();
  else
    static_cast<Engine<httplib::Server>*>(http_.get())->closeListeningSocket();
}

}  // namespace platform::server
