// SPDX-License-Identifier: Apache-2.0
#include "platform/server/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::server {
namespace {

using std::chrono::steady_clock;
using namespace std::string_literals;

/// A client on a plain socket, for requests no HTTP client library would send.
class RawClient {
 public:
  /// `receiveBuffer`: the socket's receive buffer in bytes (0: the system's, which grows as it reads).
  explicit RawClient(int port, int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  /// Reads until the first answer's head and `Content-Length` body are in, the peer closes, or
  /// the deadline passes.
  std::string answer(std::chrono::seconds within = std::chrono::seconds(10)) {
    const auto deadline = steady_clock::now() + within;
    while (!answerLength() && receive(deadline)) {
    }
    std::string first = received_.substr(0, answerLength().value_or(received_.size()));
    received_.erase(0, first.size());
    expected_.reset();
    return first;
  }
  /// Reads until the first answer's head is in; false when it did not come by the deadline.
  bool headReceived(std::chrono::seconds within = std::chrono::seconds(10)) {
    const auto deadline = steady_clock::now() + within;
    while (received_.find("\r\n\r\n") == std::string::npos && receive(deadline)) {
    }
    return received_.find("\r\n\r\n") != std::string::npos;
  }
  /// True once the server has reset the connection (within the deadline), without reading any of
  /// what came.
  bool resetByServer(std::chrono::seconds within = std::chrono::seconds(10)) {
    pollfd fd{fd_, 0, 0};  // errors and hang-ups only
    const auto ready = ::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(within).count()));
    return ready > 0 && (fd.revents & (POLLERR | POLLHUP)) != 0;
  }
  /// True once the server has closed the connection (within the deadline).
  bool closedByServer(std::chrono::seconds within = std::chrono::seconds(10)) {
    const auto deadline = steady_clock::now() + within;
    while (receive(deadline)) {
    }
    return closed_;
  }

 private:
  /// Reads what comes by the deadline; false when nothing came or the peer closed.
  bool receive(steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    pollfd fd{fd_, POLLIN, 0};
    if (closed_ || left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    closed_ = n <= 0;
    if (!closed_) received_.append(buffer, static_cast<std::size_t>(n));
    return !closed_;
  }
  /// The first answer's size once it is all in; its head is read once.
  std::optional<std::size_t> answerLength() {
    if (!expected_) {
      const auto headEnd = received_.find("\r\n\r\n");
      if (headEnd == std::string::npos) return std::nullopt;
      std::size_t length = 0;
      if (const auto at = received_.find("Content-Length: "); at != std::string::npos && at < headEnd) {
        length = std::stoul(received_.substr(at + 16));
      }
      expected_ = headEnd + 4 + length;
    }
    if (received_.size() < *expected_) return std::nullopt;
    return expected_;
  }

  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
  std::optional<std::size_t> expected_;
};

/// The body of an answer RawClient read; empty without a whole head.
std::string bodyOf(const std::string& answer) {
  const auto headEnd = answer.find("\r\n\r\n");
  return headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
}

const std::string kRequest = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::unique_ptr<LoopbackHttpServer> helloServer(ServerLimits limits) {
  auto server = std::make_unique<LoopbackHttpServer>(limits);
  server->http().Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("hello, " + std::to_string(req.headers.size()) + " fields", "text/plain");
  });
  server->start();
  return server;
}

/// Limits whose waits are far longer than any test: no connection frees its worker by timing out.
ServerLimits patientLimits(std::size_t workers) {
  ServerLimits limits;
  limits.workers = workers;
  limits.headTimeout = limits.ioTimeout = limits.idleTimeout = Seconds(300);
  return limits;
}

TEST(LoopbackHttpServerTest, SlowHeadsAndIdleConnectionsHoldNoWorker) {
  auto server = helloServer(patientLimits(1));
  // Clients in the middle of their heads and idle kept-alive connections, many more than workers.
  std::vector<std::unique_ptr<RawClient>> slow, idle;
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(slow.back()->send("GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    idle.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(idle.back()->send(kRequest));
    ASSERT_EQ(idle.back()->answer().substr(0, 12), "HTTP/1.1 200");
  }
  // New clients are answered by the one worker; the idle connections stay open and are answered
  // on their next request.
  for (int round = 0; round < 3; ++round) {
    RawClient next(server->port());
    ASSERT_TRUE(next.send(kRequest));
    EXPECT_EQ(next.answer().substr(0, 12), "HTTP/1.1 200") << "round " << round;
  }
  for (auto& client : idle) {
    ASSERT_TRUE(client->send(kRequest));
    EXPECT_EQ(client->answer().substr(0, 12), "HTTP/1.1 200");
  }
  // The slow clients are answered once their heads are complete.
  for (auto& client : slow) {
    ASSERT_TRUE(client->send("X-Late: 1\r\n\r\n"));
    const std::string answer = client->answer();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200");
    EXPECT_NE(answer.find("hello, 6 fields"), std::string::npos) << answer;
  }
}

TEST(LoopbackHttpServerTest, PipelinedRequestsAreAnsweredInOrderOnTheirConnection) {
  auto server = helloServer(patientLimits(2));
  RawClient client(server->port());
  // The second head arrives with the first and the third in two pieces.
  ASSERT_TRUE(client.send(kRequest + "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Second: 1\r\n\r\nGET /hel"));
  EXPECT_NE(client.answer().find("hello, 5 fields"), std::string::npos);
  EXPECT_NE(client.answer().find("hello, 6 fields"), std::string::npos);
  ASSERT_TRUE(client.send("lo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_NE(client.answer().find("hello, 5 fields"), std::string::npos);
}

TEST(LoopbackHttpServerTest, ConnectionsBeyondTheLimitAreAnswered503) {
  ServerLimits limits = patientLimits(2);
  limits.maxConnections = 3;
  auto server = helloServer(limits);
  std::vector<std::unique_ptr<RawClient>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(open.back()->send(kRequest));
    ASSERT_EQ(open.back()->answer().substr(0, 12), "HTTP/1.1 200");
  }
  RawClient beyond(server->port());
  EXPECT_EQ(beyond.answer().substr(0, 12), "HTTP/1.1 503");
  EXPECT_TRUE(beyond.closedByServer());
  open.pop_back();
  // Once one has closed there is room again (the server sees the close in its own time).
  std::string status;
  for (int attempt = 0; attempt < 1000 && status != "HTTP/1.1 200"; ++attempt) {
    RawClient again(server->port());
    again.send(kRequest);
    status = again.answer().substr(0, 12);
  }
  EXPECT_EQ(status, "HTTP/1.1 200");
}

/// A server that answers POST /echo with the body it read, and GET /hello.
std::unique_ptr<LoopbackHttpServer> echoServer(ServerLimits limits, std::size_t payloadLimit = 1 << 20) {
  auto server = std::make_unique<LoopbackHttpServer>(limits);
  server->http().set_payload_max_length(payloadLimit);
  server->http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("echo:" + req.body, "text/plain");
  });
  server->http().Get("/hello",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  server->start();
  return server;
}

TEST(LoopbackHttpServerTest, HeadOrBodySentSlowerThanItsDeadlineIsAnswered408) {
  ServerLimits limits = patientLimits(2);
  limits.headTimeout = limits.bodyTimeout = Seconds(0.3);
  limits.maxHeaderFields = 100000;
  auto server = echoServer(limits);
  const struct {
    const char* what;
    std::string begin;
    std::function<std::string(int)> piece;
  } cases[] = {
      {"a head", "GET /hello HTTP/1.1\r\n", [](int i) { return "X-Field: " + std::to_string(i) + "\r\n"; }},
      {"a body", "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n", [](int) { return "b"; }},
  };
  for (const auto& c : cases) {
    RawClient slow(server->port());
    ASSERT_TRUE(slow.send(c.begin)) << c.what;
    // A piece every 20 ms: each wait for bytes is short, the request never ends.
    std::atomic<bool> answered = false;
    std::atomic<int> piecesSent = 0;
    std::thread dribble([&] {
      while (!answered && piecesSent < 1000 && slow.send(c.piece(piecesSent))) {
        ++piecesSent;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const std::string answer = slow.answer(std::chrono::seconds(60));
    answered = true;
    dribble.join();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408") << c.what;
    EXPECT_LT(piecesSent, 1000) << c.what << " was read to its end";
    EXPECT_TRUE(slow.closedByServer()) << c.what;
  }
}

TEST(LoopbackHttpServerTest, SlowBodiesHoldNoWorker) {
  auto server = echoServer(patientLimits(4));
  // 100 clients that declared a body of 100,000 bytes and sent a part of it.
  const std::string head = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n";
  std::vector<std::unique_ptr<RawClient>> trickling;
  for (int i = 0; i < 100; ++i) {
    trickling.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(trickling.back()->send(head + std::string(10, 'b')));
  }
  // Other clients are answered while every body is open (the waits are far longer than the test).
  for (int round = 0; round < 3; ++round) {
    RawClient other(server->port());
    ASSERT_TRUE(other.send(kRequest));
    EXPECT_EQ(other.answer().substr(0, 12), "HTTP/1.1 200") << "round " << round;
  }
  // A body that comes whole is answered.
  ASSERT_TRUE(trickling.front()->send(std::string(100000 - 10, 'b')));
  const std::string answer = trickling.front()->answer();
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200");
  EXPECT_NE(answer.find("echo:" + std::string(100000, 'b')), std::string::npos);
}

TEST(LoopbackHttpServerTest, BodiesAreFramedAsTheHeadSaysAndReadWhole) {
  auto server = echoServer(patientLimits(2), /*payloadLimit=*/64);
  const std::string post = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string next = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const struct {
    const char* what;
    std::vector<std::string> pieces;  // sent one after another, each once the server has the one before
    const char* status;
    const char* body;  // of the answer; the next request on the connection is answered "hello"
  } cases[] = {
      {"a length", {post + "Content-Length: 5\r\n\r\nhel", "lo" + next}, "HTTP/1.1 200", "echo:hello"},
      {"chunks",
       {post + "Transfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n", "2;ext=1\r\nlo\r\n0\r\n\r\n" + next},
       "HTTP/1.1 200",
       "echo:hello"},
      {"chunks in single bytes",
       {post + "Transfer-Encoding: chunked\r\n\r\n5", "\r", "\n", "hello", "\r", "\n0\r", "\n\r", "\n" + next},
       "HTTP/1.1 200",
       "echo:hello"},
      {"no length", {post + "\r\n" + next}, "HTTP/1.1 200", "echo:"},
      {"a body its route does not read",
       {"GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(next.size()) + "\r\n\r\n" + next +
        next},
       "HTTP/1.1 200",
       "hello"},
      {"a length over the payload limit", {post + "Content-Length: 65\r\n\r\n"}, "HTTP/1.1 413", nullptr},
      {"chunks over the payload limit", {post + "Transfer-Encoding: chunked\r\n\r\n41\r\n"}, "HTTP/1.1 413", nullptr},
      {"a chunk size that is no number", {post + "Transfer-Encoding: chunked\r\n\r\nx\r\n"}, "HTTP/1.1 400", nullptr},
      {"a chunk without its line end",
       {post + "Transfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n"},
       "HTTP/1.1 400",
       nullptr},
      {"trailer fields", {post + "Transfer-Encoding: chunked\r\n\r\n0\r\nX-After: 1\r\n\r\n"}, "HTTP/1.1 400", nullptr},
      {"an encoding besides chunks", {post + "Transfer-Encoding: gzip, chunked\r\n\r\n"}, "HTTP/1.1 400", nullptr},
  };
  for (const auto& c : cases) {
    RawClient client(server->port());
    for (const auto& piece : c.pieces) ASSERT_TRUE(client.send(piece)) << c.what;
    const std::string answer = client.answer();
    EXPECT_EQ(answer.substr(0, 12), c.status) << c.what << ": " << answer;
    if (!c.body) {
      EXPECT_TRUE(client.closedByServer()) << c.what;
      continue;
    }
    EXPECT_EQ(bodyOf(answer), c.body) << c.what;
    const std::string second = client.answer();
    EXPECT_EQ(bodyOf(second), "hello") << c.what << ": " << second;
  }
}

TEST(LoopbackHttpServerTest, AClientThatWaitsForContinueIsAskedOnceForItsBody) {
  auto server = echoServer(patientLimits(2));
  RawClient client(server->port());
  ASSERT_TRUE(
      client.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"));
  EXPECT_EQ(client.answer(), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(client.send("hello"));
  const std::string answer = client.answer();
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
  EXPECT_NE(answer.find("echo:hello"), std::string::npos) << answer;
}

TEST(LoopbackHttpServerTest, HeadsBeyondTheLimitsAreRefused) {
  ServerLimits limits;
  limits.maxHeaderFields = 100;
  limits.maxHeadBytes = 64 * 1024;
  auto server = helloServer(limits);
  const auto fields = [](int count, std::size_t valueLength) {
    std::string head;
    for (int i = 0; i < count; ++i)
      head += "X-Field-" + std::to_string(i) + ": " + std::string(valueLength, 'v') + "\r\n";
    return head;
  };
  const std::string host = "Host: 127.0.0.1\r\n";
  const struct {
    const char* what;
    std::string head;
    const char* status;
  } cases[] = {
      {"99 fields beside Host", "GET /hello HTTP/1.1\r\n" + host + fields(99, 10), "HTTP/1.1 200"},
      {"100 fields beside Host", "GET /hello HTTP/1.1\r\n" + host + fields(100, 10), "HTTP/1.1 431"},
      {"63 KB of head", "GET /hello HTTP/1.1\r\n" + host + fields(8, 8000), "HTTP/1.1 200"},
      {"65 KB of head", "GET /hello HTTP/1.1\r\n" + host + fields(9, 7400), "HTTP/1.1 431"},
      {"a field of 8 KB with its line end", "GET /hello HTTP/1.1\r\n" + host + fields(1, 8192 - 13), "HTTP/1.1 200"},
      {"a field of 8 KB and a byte", "GET /hello HTTP/1.1\r\n" + host + fields(1, 8192 - 12), "HTTP/1.1 431"},
      {"a field of 70 KB", "GET /hello HTTP/1.1\r\n" + host + fields(1, 70 * 1024), "HTTP/1.1 431"},
      {"a request line of 70 KB", "GET /hello?" + std::string(70 * 1024, 'q') + " HTTP/1.1\r\n" + host, "HTTP/1.1 414"},
  };
  for (const auto& c : cases) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send(c.head + "\r\n")) << c.what;
    const std::string answer = client.answer();
    EXPECT_EQ(answer.substr(0, 12), c.status) << c.what;
    if (answer.substr(9, 1) == "4") {
      EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
      EXPECT_TRUE(client.closedByServer()) << c.what;
    }
  }
}

TEST(LoopbackHttpServerTest, MalformedHeadsAreRefusedWith400AtOnce) {
  // Waits far longer than the test: a refusal that comes is one the head itself brought.
  auto server = helloServer(patientLimits(2));
  const struct {
    const char* what;
    std::string head;
  } cases[] = {
      {"a field line without a colon", "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nNo colon here\r\n\r\n"},
      {"a name without a colon", "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Name\r\n\r\n"},
      {"a NUL in a value", "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Value: a\0b\r\n\r\n"s},
      {"a NUL in the request line", "GET /hel\0lo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"s},
      {"lines ending with LF alone", "GET /hello HTTP/1.1\nHost: 127.0.0.1\n\n"},
      {"fields ending with LF alone", "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\n\n"},
      {"a CR inside a value", "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Value: a\rb\r\n\r\n"},
      {"a space before the colon", "GET /hello HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n"},
      {"a folded line", "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Value: a\r\n b\r\n\r\n"},
      {"an empty name", "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n: value\r\n\r\n"},
  };
  for (const auto& c : cases) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send(c.head)) << c.what;
    const std::string answer = client.answer();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 400") << c.what << ": " << answer;
    EXPECT_TRUE(client.closedByServer()) << c.what;
  }
  RawClient wellFormed(server->port());
  ASSERT_TRUE(wellFormed.send("GET /hello HTTP/1.1\r\nHost:127.0.0.1\r\nX-Empty:\r\nX-Tab:\tv\t\r\n\r\n"));
  EXPECT_EQ(wellFormed.answer().substr(0, 12), "HTTP/1.1 200");
}

TEST(LoopbackHttpServerTest, RequestLinesAndHostsOutsideTheGrammarAreRefusedWith400) {
  auto server = echoServer(patientLimits(2));
  const std::string host = "Host: 127.0.0.1\r\n";
  const struct {
    const char* what;
    std::string head;
    const char* status;
  } cases[] = {
      {"HTTP/1.1 with its host", "GET /hello HTTP/1.1\r\n" + host, "HTTP/1.1 200"},
      {"a host with a port", "GET /hello HTTP/1.1\r\nHost: localhost:8080\r\n", "HTTP/1.1 200"},
      {"an address in brackets", "GET /hello HTTP/1.1\r\nHost: [::1]:8080\r\n", "HTTP/1.1 200"},
      {"the highest port", "GET /hello HTTP/1.1\r\nHost: a:65535\r\n", "HTTP/1.1 200"},
      {"an empty host", "GET /hello HTTP/1.1\r\nHost:\r\n", "HTTP/1.1 400"},
      {"an empty host in HTTP/1.0", "GET /hello HTTP/1.0\r\nHost: \r\n", "HTTP/1.1 400"},
      {"a port beyond 65535", "GET /hello HTTP/1.1\r\nHost: a:99999999\r\n", "HTTP/1.1 400"},
      {"the port after the highest", "GET /hello HTTP/1.1\r\nHost: a:65536\r\n", "HTTP/1.1 400"},
      {"port 0", "GET /hello HTTP/1.1\r\nHost: a:0\r\n", "HTTP/1.1 400"},
      {"an empty port", "GET /hello HTTP/1.1\r\nHost: a:\r\n", "HTTP/1.1 400"},
      {"a port that is no number", "GET /hello HTTP/1.1\r\nHost: a:8o\r\n", "HTTP/1.1 400"},
      {"a port without a host", "GET /hello HTTP/1.1\r\nHost: :80\r\n", "HTTP/1.1 400"},
      {"two ports", "GET /hello HTTP/1.1\r\nHost: a:80:80\r\n", "HTTP/1.1 400"},
      {"an address without its closing bracket", "GET /hello HTTP/1.1\r\nHost: [::1\r\n", "HTTP/1.1 400"},
      {"HTTP/1.0 without a host", "GET /hello HTTP/1.0\r\n", "HTTP/1.1 200"},
      {"HTTP/1.1 without a host", "GET /hello HTTP/1.1\r\n", "HTTP/1.1 400"},
      {"two hosts", "GET /hello HTTP/1.1\r\n" + host + host, "HTTP/1.1 400"},
      {"two hosts in HTTP/1.0", "GET /hello HTTP/1.0\r\n" + host + "host: 127.0.0.1\r\n", "HTTP/1.1 400"},
      {"a host that is no host", "GET /hello HTTP/1.1\r\nHost: a/b\r\n", "HTTP/1.1 400"},
      {"a host with a blank inside", "GET /hello HTTP/1.1\r\nHost: a b\r\n", "HTTP/1.1 400"},
      {"a control character in the target", "GET /hel\x01lo HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"an escape in the target", "GET /hello\x1b[2J HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"a tab in the target", "GET /hel\tlo HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"DEL in the target", "GET /hel\x7flo HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"a blank in the target", "GET /hel lo HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"two spaces after the method", "GET  /hello HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"two spaces before the version", "GET /hello  HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"a space at the end", "GET /hello HTTP/1.1 \r\n" + host, "HTTP/1.1 400"},
      {"a tab for a space", "GET\t/hello HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"no target", "GET HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"no version", "GET /hello\r\n" + host, "HTTP/1.1 400"},
      {"another version", "GET /hello HTTP/2.0\r\n" + host, "HTTP/1.1 400"},
      {"the version in small letters", "GET /hello http/1.1\r\n" + host, "HTTP/1.1 400"},
      {"a method that is no token", "GE(T /hello HTTP/1.1\r\n" + host, "HTTP/1.1 400"},
      {"chunks in HTTP/1.0", "POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n",
       "HTTP/1.1 400"},
  };
  for (const auto& c : cases) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send(c.head + "\r\n")) << c.what;
    const std::string answer = client.answer();
    EXPECT_EQ(answer.substr(0, 12), c.status) << c.what << ": " << answer;
    if (answer.substr(9, 3) == "400") {
      EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
      EXPECT_TRUE(client.closedByServer()) << c.what;
    } else {
      EXPECT_EQ(bodyOf(answer), "hello") << c.what;
    }
  }
}

TEST(LoopbackHttpServerTest, BodiesBeyondWhatAllConnectionsMayHoldAreRefused) {
  ServerLimits limits = patientLimits(2);
  limits.maxBufferedBodyBytes = 1000;
  auto server = echoServer(limits);
  const std::string post = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const auto withLength = [&](std::size_t length) {
    return post + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  };
  // A body of 600 bytes on its way holds 600 of the 1000.
  RawClient first(server->port());
  ASSERT_TRUE(first.send(withLength(600) + std::string(10, 'a')));
  const struct {
    const char* what;
    std::string head;
    const char* status;
  } cases[] = {
      {"a length beyond what is left", withLength(401), "HTTP/1.1 503"},
      {"chunks beyond what is left", post + "Transfer-Encoding: chunked\r\n\r\n191\r\n", "HTTP/1.1 503"},
      {"a length beyond the whole", withLength(1001), "HTTP/1.1 413"},
      {"what is left", withLength(400) + std::string(400, 'b'), "HTTP/1.1 200"},
  };
  for (const auto& c : cases) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send(c.head)) << c.what;
    const std::string answer = client.answer();
    EXPECT_EQ(answer.substr(0, 12), c.status) << c.what << ": " << answer;
    if (answer.substr(9, 3) == "503") {
      EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos) << c.what;
    }
  }
  // The first body, whole, is answered; once it is, its share is free again (the server frees it
  // in its own time after the answer).
  ASSERT_TRUE(first.send(std::string(590, 'a')));
  EXPECT_EQ(bodyOf(first.answer()), "echo:" + std::string(600, 'a'));
  std::string status;
  for (int attempt = 0; attempt < 1000 && status != "HTTP/1.1 200"; ++attempt) {
    RawClient again(server->port());
    again.send(withLength(1000) + std::string(1000, 'c'));
    status = again.answer().substr(0, 12);
  }
  EXPECT_EQ(status, "HTTP/1.1 200");
}

/// Serves "/big", `size` bytes held once for every answer, and "/hello"; then starts.
void serveBigAndHello(LoopbackHttpServer& server, std::size_t size) {
  const auto big = std::make_shared<const std::string>(size, 'x');
  server.http().Get("/big", [big](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(big->size(), "text/plain",
                             [big](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(big->data() + offset, length);
                             });
  });
  server.http().Get("/hello",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  server.start();
}

TEST(LoopbackHttpServerTest, ClientsSlowToTakeTheirAnswersHoldNoWorkerThatOthersNeed) {
  // Two workers, and waits for a peer far longer than the test.
  auto server = std::make_unique<LoopbackHttpServer>(patientLimits(2));
  // More than the socket buffers between server and reader take.
  serveBigAndHello(*server, 16 << 20);
  // Each reader's answer begins (a worker writes it) and then waits, as its reader takes nothing more.
  std::vector<std::unique_ptr<RawClient>> readers;
  for (int i = 0; i < 64; ++i) {
    readers.push_back(std::make_unique<RawClient>(server->port(), /*receiveBuffer=*/16384));
    ASSERT_TRUE(readers.back()->send("GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(readers.back()->headReceived(std::chrono::seconds(60))) << "reader " << i << " got no answer";
  }
  // A request made while they wait is answered as if they were not there (within 100 ms on an idle
  // machine; the bound leaves room for a loaded one).
  const auto asked = steady_clock::now();
  RawClient other(server->port());
  ASSERT_TRUE(other.send(kRequest));
  EXPECT_EQ(bodyOf(other.answer(std::chrono::seconds(60))), "hello");
  EXPECT_LT(steady_clock::now() - asked, std::chrono::seconds(2));
}

/// The threads of this process, as the system counts them.
int threadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(LoopbackHttpServerTest, BeyondTheSlowPeersKeptTheOneThatWaitedLongestIsClosed) {
  ServerLimits limits = patientLimits(2);
  limits.maxSlowPeers = 2;
  auto server = std::make_unique<LoopbackHttpServer>(limits);
  constexpr std::size_t kBig = 2 << 20;  // more than the socket buffers between server and reader take
  serveBigAndHello(*server, kBig);
  // Each reader takes nothing more once its answer began; the next one asks once a new worker
  // stands in for the last one's, so that they wait in the order they came.
  const int before = threadCount();
  std::vector<std::unique_ptr<RawClient>> readers;
  for (int i = 0; i < 3; ++i) {
    // The system's receive buffer: it takes little while its reader reads nothing, and much once it reads.
    readers.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(readers.back()->send("GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(readers.back()->headReceived(std::chrono::seconds(60))) << "reader " << i << " got no answer";
    if (i < 2) {
      const auto deadline = steady_clock::now() + std::chrono::seconds(60);
      while (threadCount() < before + i + 1 && steady_clock::now() < deadline) std::this_thread::yield();
      ASSERT_EQ(threadCount(), before + i + 1) << "no worker stood in for reader " << i;
    }
  }
  // The third one is one too many: the first is closed, and its worker serves others.
  EXPECT_TRUE(readers[0]->resetByServer(std::chrono::seconds(60)));
  RawClient other(server->port());
  ASSERT_TRUE(other.send(kRequest));
  EXPECT_EQ(bodyOf(other.answer(std::chrono::seconds(60))), "hello");
  // The two kept get their whole answers once they read.
  for (int i : {1, 2}) {
    EXPECT_EQ(bodyOf(readers[i]->answer(std::chrono::seconds(60))).size(), kBig) << "reader " << i;
  }
}

TEST(LoopbackHttpServerTest, BodiesFramedAmbiguouslyAreRefusedWith400) {
  auto server = std::make_unique<LoopbackHttpServer>(ServerLimits{});
  server->http().Post(
      "/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
  server->start();
  const std::string head = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const struct {
    const char* what;
    std::string fields;
    const char* status;
  } cases[] = {
      {"one length", "Content-Length: 5\r\n", "HTTP/1.1 200"},
      {"the same length twice", "Content-Length: 5\r\ncontent-length: 5\r\n", "HTTP/1.1 200"},
      {"a list of the same length", "Content-Length: 5, 5\r\n", "HTTP/1.1 200"},
      {"two lengths", "Content-Length: 5\r\nContent-Length: 3\r\n", "HTTP/1.1 400"},
      {"a list of two lengths", "Content-Length: 5, 3\r\n", "HTTP/1.1 400"},
      {"a length that is no number", "Content-Length: 5x\r\n", "HTTP/1.1 400"},
      {"a negative length", "Content-Length: -5\r\n", "HTTP/1.1 400"},
      {"a length beside chunks", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1 400"},
      {"chunks beside a length", "transfer-encoding: chunked\r\nContent-Length: 5\r\n", "HTTP/1.1 400"},
  };
  for (const auto& c : cases) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send(head + c.fields + "\r\nhello")) << c.what;
    const std::string answer = client.answer();
    EXPECT_EQ(answer.substr(0, 12), c.status) << c.what;
    if (answer.substr(9, 3) == "400") {
      EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
      EXPECT_TRUE(client.closedByServer()) << c.what;
    } else {
      EXPECT_EQ(answer.substr(answer.size() - 5), "hello") << c.what;
    }
  }
}

TEST(LoopbackHttpServerTest, EndlessHeadIsRefusedWithoutBeingKept) {
  auto server = helloServer(ServerLimits{});
  RawClient client(server->port());
  ASSERT_TRUE(client.send("GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  // 64 MB of fields if the server kept reading them.
  std::atomic<bool> done = false;
  std::thread flood([&] {
    const std::string field = "X-Flood: " + std::string(1014, 'f') + "\r\n";
    for (int i = 0; i < 65536 && !done && client.send(field); ++i) {
    }
  });
  const std::string answer = client.answer(std::chrono::seconds(60));
  done = true;
  flood.join();
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 431");
}

TEST(LoopbackHttpServerTest, StopEndsIdleKeptAliveConnectionsAtOnce) {
  auto server = helloServer(patientLimits(4));
  RawClient client(server->port());
  ASSERT_TRUE(client.send(kRequest));
  ASSERT_EQ(client.answer().substr(0, 12), "HTTP/1.1 200");
  auto stopped = std::async(std::launch::async, [&] { server->stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "stop waited for the idle connection";
  EXPECT_TRUE(client.closedByServer());
  stopped.wait();
}

TEST(LoopbackHttpServerTest, StartFailsWithTheAddressWhenThePortIsTaken) {
  auto first = helloServer(ServerLimits{});
  LoopbackHttpServer second;
  try {
    second.start("127.0.0.1", first->port());
    ADD_FAILURE() << "a second server listened on a taken port";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("cannot listen on 127.0.0.1:" + std::to_string(first->port())),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace platform::server
