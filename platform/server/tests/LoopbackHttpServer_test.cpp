// SPDX-License-Identifier: Apache-2.0
#include "platform/server/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::server {
namespace {

using std::chrono::steady_clock;

/// A client on a plain socket, for requests no HTTP client library would send.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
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
    while (!answerLength() && !closed_ && waitReadable(deadline)) {
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) closed_ = true;
      else received_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string first = received_.substr(0, answerLength().value_or(received_.size()));
    received_.erase(0, first.size());
    return first;
  }
  /// True once the server has closed the connection (within the deadline).
  bool closedByServer(std::chrono::seconds within = std::chrono::seconds(10)) {
    const auto deadline = steady_clock::now() + within;
    while (!closed_ && waitReadable(deadline)) {
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) closed_ = true;
    }
    return closed_;
  }

 private:
  bool waitReadable(steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    pollfd fd{fd_, POLLIN, 0};
    return left > 0 && ::poll(&fd, 1, static_cast<int>(left)) > 0;
  }
  std::optional<std::size_t> answerLength() const {
    const auto headEnd = received_.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    std::size_t length = 0;
    if (const auto at = received_.find("Content-Length: "); at != std::string::npos && at < headEnd) {
      length = std::stoul(received_.substr(at + 16));
    }
    if (received_.size() < headEnd + 4 + length) return std::nullopt;
    return headEnd + 4 + length;
  }

  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
};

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

TEST(LoopbackHttpServerTest, HeadSentSlowerThanItsDeadlineEndsTheConnection) {
  ServerLimits limits = patientLimits(2);
  limits.headTimeout = Seconds(0.3);
  limits.maxHeaderFields = 100000;
  auto server = helloServer(limits);
  RawClient slow(server->port());
  ASSERT_TRUE(slow.send("GET /hello HTTP/1.1\r\n"));
  // A field every 20 ms: each wait for bytes is short, the head never ends.
  std::atomic<bool> answered = false;
  std::atomic<int> fieldsSent = 0;
  std::thread dribble([&] {
    while (!answered && fieldsSent < 1000 && slow.send("X-Field: " + std::to_string(fieldsSent) + "\r\n")) {
      ++fieldsSent;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::string answer = slow.answer(std::chrono::seconds(60));
  answered = true;
  dribble.join();
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408");
  EXPECT_LT(fieldsSent, 1000) << "the head was read to its end";
  EXPECT_TRUE(slow.closedByServer());
}

TEST(LoopbackHttpServerTest, HeadsBeyondTheLimitsAreRefused) {
  ServerLimits limits;
  limits.maxHeaderFields = 100;
  limits.maxHeadBytes = 64 * 1024;
  auto server = helloServer(limits);
  const auto fields = [](int count, std::size_t valueLength) {
    std::string head;
    for (int i = 0; i < count; ++i) head += "X-Field-" + std::to_string(i) + ": " + std::string(valueLength, 'v') + "\r\n";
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

TEST(LoopbackHttpServerTest, BodiesFramedAmbiguouslyAreRefusedWith400) {
  auto server = std::make_unique<LoopbackHttpServer>(ServerLimits{});
  server->http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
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
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "stop waited for the idle connection";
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
