// SPDX-License-Identifier: Apache-2.0
// The demo server program under load: sequential requests on one kept-alive connection, the app
// list on one kept-alive connection and from 32 clients at once (each on its own kept-alive
// connection, one request after another) against a trivial server of the HTTP library sending a
// body of the same size, 200 clients at once that keep their connections, 200 kept-alive clients sending
// request after request, a request beside slow and idle clients, a request beside 1,000 clients
// trickling their heads, beside 100 trickling their bodies and beside 64, 1,000 and 3,000 reading none of their
// answers (with the server's most threads meanwhile), a flood of
// header fields, and 100 clients holding bodies of 4 MB. Each server program to
// compare runs as its own process; name them in BRENVOLD_DEMO_SERVERS as "name=path,name=path" (for example this
// build's tools/demo-server/brenvold-demo-server against an older build); BRENVOLD_DEMO_SERVER_ARGS
// adds arguments to each (for example "--generate-apps 1000"). Run with
// --benchmark_enable_random_interleaving=true so that the servers alternate. Each figure comes with
// the server process's CPU (user and system, counted by the kernel in 10 ms ticks: a round lasts
// long enough for them) and peak resident set, and the machine's load; each arm runs 7 times, a
// warm-up round outside the timed region before each, and reports its median and minimum. The app
// list at 32 connections also runs on the trivial server and on the same trivial handler served by
// this project's loopback server (what the connection layer costs apart from the demo's routes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/server/LoopbackHttpServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

/// One server program running as a child process; it prints "port N" once it listens.
class ServerProcess {
 public:
  ServerProcess(const std::string& program, std::vector<std::string> arguments) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start " + program);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    char c;
    while (printed.find("port ") == std::string::npos || printed.back() != '\n') {
      if (read(out[0], &c, 1) != 1) throw std::runtime_error(program + " printed no port");
      printed += c;
    }
    close(out[0]);
    port_ = std::stoi(printed.substr(printed.rfind("port ") + 5));
  }
  ~ServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

  /// User and system CPU seconds of the whole server process so far.
  double cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  /// Threads of the server process now.
  int threads() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return 0;
  }
  /// Peak resident set of the server process in MB.
  double peakRssMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

/// An answer as a client reads it: its status (0: none came), its head, and the size of its body.
struct Answer {
  int status = 0;
  std::string head;
  std::size_t bodyBytes = 0;
};

/// A client connection on a plain socket. Bodies are counted, not kept.
class Connection {
 public:
  /// `receiveBuffer`: the socket's receive buffer in bytes (0: the system's, which grows as it reads).
  explicit Connection(int port, int receiveBuffer = 0) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // as HTTP clients do
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { close(fd_); }
  bool send(const std::string& bytes) {
    return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  /// The next answer, or one with status 0 when none came whole by the deadline.
  Answer answer(Clock::time_point deadline) {
    Answer answer;
    std::size_t searched = 0;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = buffer_.find("\r\n\r\n", searched)) == std::string::npos) {
      searched = buffer_.size() < 3 ? 0 : buffer_.size() - 3;
      if (!receive(deadline, buffer_)) return {};
    }
    answer.head = buffer_.substr(0, headEnd + 4);
    std::size_t length = 0;
    if (auto at = answer.head.find("Content-Length: "); at != std::string::npos)
      length = std::stoul(answer.head.substr(at + 16));
    buffer_.erase(0, headEnd + 4);
    while (buffer_.size() < length) {
      length -= buffer_.size();
      answer.bodyBytes += buffer_.size();
      buffer_.clear();
      if (!receive(deadline, buffer_)) return {};
    }
    answer.bodyBytes += length;
    buffer_.erase(0, length);
    answer.status = std::stoi(answer.head.substr(9, 3));
    return answer;
  }
  int status(Clock::time_point deadline) { return answer(deadline).status; }

 private:
  bool receive(Clock::time_point deadline, std::string& into) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    into.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

const std::string kRequest = "GET /brenvold/api/v1/categories HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kPartialHead = "GET /brenvold/api/v1/categories HTTP/1.1\r\nHost: 127.0.0.1\r\n";
constexpr auto kClientPatience = std::chrono::seconds(10);

/// The app list as the program asks for it (its locale and filter).
const std::string kAppListPath =
    "/brenvold/api/v1/apps?locale=en&filter="
    "%7B%22type%22%3A%22logOp%22%2C%22operation%22%3A%22AND%22%2C%22filters%22%3A%5B%7B%22fieldName%22%3A%22type%22%2C"
    "%22type%22%3A%22stringEnum%22%2C%22values%22%3A%5B%22NATIVE%22%2C%22WEBCLIP%22%2C%22PUBLIC%22%5D%7D%2C%7B%"
    "22fieldName"
    "%22%3A%22platforms%22%2C%22type%22%3A%22string%22%2C%22value%22%3A%22iOS%22%7D%2C%7B%22fieldName%22%3A%22versions."
    "releaseStatus%22%2C%22type%22%3A%22stringEnum%22%2C%22values%22%3A%5B%22RELEASE%22%5D%7D%5D%7D";

/// A session cookie of emma.employee on the server at `port`.
std::string signIn(int port) {
  const std::string body = R"({"userName":"emma.employee","password":"demo-emma-2024","orgaName":"demo-school"})";
  Connection connection(port);
  connection.send(
      "POST /vizaz/security/rest/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  const Answer answer = connection.answer(Clock::now() + kClientPatience);
  const auto at = answer.head.find("Set-Cookie: ");
  if (answer.status != 200 || at == std::string::npos) throw std::runtime_error("the sign-in failed");
  return answer.head.substr(at + 12, answer.head.find_first_of(";\r", at) - at - 12);
}

std::string appListRequest(const std::string& cookie) {
  return "GET " + kAppListPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n";
}

std::map<std::string, std::unique_ptr<ServerProcess>>& servers() {
  static std::map<std::string, std::unique_ptr<ServerProcess>> running;
  return running;
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

/// Runs `round` once per iteration against the named server and reports both processes' CPU;
/// `reset` clears the benchmark's own counts after the warm-up round.
template <typename Round, typename Reset>
void measure(benchmark::State& state, ServerProcess& server, Round round, Reset reset) {
  round();  // warm-up outside the timed region
  reset();
  const double serverCpu = server.cpuSeconds(), clientCpu = processCpuSeconds();
  for (auto _ : state) round();
  state.counters["server_cpu_s"] = server.cpuSeconds() - serverCpu;
  state.counters["client_cpu_s"] = processCpuSeconds() - clientCpu;
  state.counters["server_peak_rss_MB"] = server.peakRssMb();
  state.counters["load1"] = loadAverage();
}

/// `count` requests one after another, each on the kept-alive connection of the one before; a new
/// connection only where the server closed the last one. False when a request got no answer.
bool requestOneAfterAnother(int port, const std::string& request, int count, std::atomic<int>& connectionsOpened,
                            std::atomic<std::size_t>& bodyBytes) {
  auto connection = std::make_unique<Connection>(port);
  ++connectionsOpened;
  for (int i = 0; i < count; ++i) {
    if (connection->send(request)) {
      const Answer answer = connection->answer(Clock::now() + kClientPatience);
      if (answer.status != 0) {
        bodyBytes = answer.bodyBytes;
        continue;
      }
    }
    connection = std::make_unique<Connection>(port);
    ++connectionsOpened;
    if (!connection->send(request) || connection->answer(Clock::now() + kClientPatience).status == 0) return false;
  }
  return true;
}

/// `clients` clients at once, each sending `count` requests one after another (`requestOneAfterAnother`).
void sequential(benchmark::State& state, ServerProcess& server, const std::string& request, int count,
                int clients = 1) {
  std::atomic<int> connectionsOpened = 0, unanswered = 0;
  std::atomic<std::size_t> bodyBytes = 0;
  measure(
      state, server,
      [&] {
        std::vector<std::thread> threads;
        threads.reserve(clients);
        for (int i = 0; i < clients; ++i) {
          threads.emplace_back([&] {
            if (!requestOneAfterAnother(server.port(), request, count, connectionsOpened, bodyBytes)) ++unanswered;
          });
        }
        for (auto& thread : threads) thread.join();
      },
      [&] { connectionsOpened = 0; });
  if (unanswered > 0) state.SkipWithError("no answer");
  const auto requests = static_cast<double>(state.iterations() * count * clients);
  state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  state.counters["server_cpu_us/request"] = state.counters["server_cpu_s"] * 1e6 / requests;
  state.counters["body_bytes"] = static_cast<double>(bodyBytes);
  state.counters["connections"] = benchmark::Counter(connectionsOpened, benchmark::Counter::kAvgIterations);
}

void BM_KeptAliveConnection(benchmark::State& state, ServerProcess* server) {
  sequential(state, *server, kRequest, 50);
}

/// The size of the app list's answer (of the first server named).
std::size_t appListBytes = 0;

/// Requests of the app list per round: about 10 MB of answers, so that the server's CPU time counts.
int appListsPerRound() {
  return static_cast<int>(std::clamp<std::size_t>((10u << 20) / std::max<std::size_t>(1, appListBytes), 20, 500));
}

/// The program's app-list request on one kept-alive connection.
void BM_AppList(benchmark::State& state, ServerProcess* server) {
  sequential(state, *server, appListRequest(signIn(server->port())), appListsPerRound());
}

/// The same on a trivial server of the HTTP library that sends a body of that size.
void BM_AppListTrivialServer(benchmark::State& state, ServerProcess* server) {
  sequential(state, *server, appListRequest("JSESSIONID=none"), appListsPerRound());
}

constexpr int kAppListClients = 32;

/// The program's app-list request from 32 clients at once, each on its own kept-alive connection.
void BM_AppListAt32Connections(benchmark::State& state, ServerProcess* server) {
  sequential(state, *server, appListRequest(signIn(server->port())), appListsPerRound(), kAppListClients);
}

/// The same on the trivial server.
void BM_AppListAt32ConnectionsTrivialServer(benchmark::State& state, ServerProcess* server) {
  sequential(state, *server, appListRequest("JSESSIONID=none"), appListsPerRound(), kAppListClients);
}

constexpr int kClients = 200;

/// 200 clients connect at once, send one request each and keep their connections until all are
/// answered; a client without an answer after 10 s has timed out.
void BM_ConcurrentClients(benchmark::State& state, ServerProcess* server) {
  std::atomic<int> timedOut = 0;
  measure(
      state, *server,
      [&] {
        std::vector<std::unique_ptr<Connection>> connections(kClients);
        std::vector<std::thread> clients;
        clients.reserve(kClients);
        std::atomic<int> answered = 0;
        for (int i = 0; i < kClients; ++i) {
          clients.emplace_back([&, i] {
            connections[i] = std::make_unique<Connection>(server->port());
            if (connections[i]->send(kRequest) && connections[i]->status(Clock::now() + kClientPatience) != 0)
              ++answered;
          });
        }
        for (auto& client : clients) client.join();
        timedOut += kClients - answered;
      },
      [&] { timedOut = 0; });
  state.counters["timed_out_clients"] = benchmark::Counter(timedOut, benchmark::Counter::kAvgIterations);
}

constexpr int kRequestsPerClient = 20;

/// 200 clients, each on its own kept-alive connection, send 20 requests one after another with a
/// pause of 20 ms between them; a request that finds its connection closed by the server counts,
/// and the client connects again.
void BM_KeptAliveClients(benchmark::State& state, ServerProcess* server) {
  std::atomic<int> closedUnderClient = 0, unanswered = 0;
  measure(
      state, *server,
      [&] {
        std::vector<std::thread> clients;
        clients.reserve(kClients);
        for (int i = 0; i < kClients; ++i) {
          clients.emplace_back([&] {
            auto connection = std::make_unique<Connection>(server->port());
            for (int r = 0; r < kRequestsPerClient; ++r) {
              if (r > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (connection->send(kRequest) && connection->status(Clock::now() + kClientPatience) != 0) continue;
              ++closedUnderClient;
              connection = std::make_unique<Connection>(server->port());
              if (!connection->send(kRequest) || connection->status(Clock::now() + kClientPatience) == 0) ++unanswered;
            }
          });
        }
        for (auto& client : clients) client.join();
      },
      [&] { closedUnderClient = unanswered = 0; });
  state.counters["closed_under_client"] = benchmark::Counter(closedUnderClient, benchmark::Counter::kAvgIterations);
  state.counters["unanswered"] = benchmark::Counter(unanswered, benchmark::Counter::kAvgIterations);
}

/// What a slow client sends first, and then a piece at a time.
struct Trickle {
  std::string begin;
  std::function<std::string(int piece)> piece;
};

/// A head sent line by line.
const Trickle kHeadLineByLine{kPartialHead, [](int line) { return "X-Line-" + std::to_string(line) + ": 1\r\n"; }};
/// A body of 100,000 bytes sent a byte at a time.
const Trickle kBodyByteByByte{
    "POST /vizaz/security/rest/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    "Content-Length: 100000\r\n\r\n",
    [](int) { return std::string(" "); }};

/// Clients that send `trickle`, a piece each every `every`, until they are destroyed.
class Tricklers {
 public:
  Tricklers(int port, int count, std::chrono::milliseconds every, const Trickle& trickle = kHeadLineByLine) {
    for (int i = 0; i < count; ++i) {
      clients_.push_back(std::make_unique<Connection>(port));
      clients_.back()->send(trickle.begin);
    }
    thread_ = std::thread([this, every, piece = trickle.piece] {
      for (int line = 0; !done_; ++line) {
        for (auto waited = std::chrono::milliseconds(0); waited < every && !done_;
             waited += std::chrono::milliseconds(10)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (auto& client : clients_) client->send(piece(line));
      }
    });
  }
  ~Tricklers() {
    done_ = true;
    thread_.join();
  }

 private:
  std::vector<std::unique_ptr<Connection>> clients_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

/// One request while 8 clients send their heads one line every 2 s and 8 kept-alive connections
/// sit idle; the time is that request's wait.
void BM_RequestBesideSlowAndIdleClients(benchmark::State& state, ServerProcess* server) {
  std::atomic<int> unanswered = 0;
  measure(
      state, *server,
      [&] {
        Tricklers slow(server->port(), 8, std::chrono::milliseconds(2000));
        std::vector<std::unique_ptr<Connection>> idle;
        for (int i = 0; i < 8; ++i) {
          idle.push_back(std::make_unique<Connection>(server->port()));
          idle.back()->send(kRequest);
          idle.back()->status(Clock::now() + std::chrono::seconds(1));
        }
        Connection next(server->port());
        if (!next.send(kRequest) || next.status(Clock::now() + kClientPatience) == 0) ++unanswered;
      },
      [&] { unanswered = 0; });
  state.counters["unanswered"] = benchmark::Counter(unanswered, benchmark::Counter::kAvgIterations);
}

/// Clients that each send `request` and then read nothing (a small receive buffer: the server soon
/// waits for them), until they are destroyed.
class SlowReaders {
 public:
  SlowReaders(int port, int count, const std::string& request) {
    for (int i = 0; i < count; ++i) {
      clients_.push_back(std::make_unique<Connection>(port, /*receiveBuffer=*/16384));
      clients_.back()->send(request);
    }
  }

 private:
  std::vector<std::unique_ptr<Connection>> clients_;
};

/// The most threads the server process had while it ran, sampled every 5 ms.
class ThreadPeak {
 public:
  explicit ThreadPeak(const ServerProcess& server)
      : sampler_([this, &server] {
          while (!done_) {
            peak_ = std::max(peak_.load(), server.threads());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~ThreadPeak() { stop(); }
  int stop() {
    done_ = true;
    if (sampler_.joinable()) sampler_.join();
    return peak_;
  }

 private:
  std::atomic<bool> done_ = false;
  std::atomic<int> peak_ = 0;
  std::thread sampler_;
};

/// A probe request beside the clients that `crowd` makes anew each round (all connected and begun
/// before the probe); the time is the probe's wait for its answer. Also the server's most threads
/// while the crowd was there.
template <typename Crowd>
void probeBeside(benchmark::State& state, ServerProcess& server, Crowd crowd) {
  int answeredWithinASecond = 0, probes = 0, peakThreads = 0;
  double slowest = 0;
  measure(
      state, server,
      [&] {
        ThreadPeak threads(server);
        const auto others = crowd();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every slow request begun at the server
        const auto sent = Clock::now();
        Connection probe(server.port());
        const bool answered = probe.send(kRequest) && probe.status(sent + kClientPatience) != 0;
        const double waited = std::chrono::duration<double>(Clock::now() - sent).count();
        ++probes;
        if (answered && waited < 1.0) ++answeredWithinASecond;
        slowest = std::max(slowest, answered ? waited : 1e9);
        peakThreads = std::max(peakThreads, threads.stop());
      },
      [&] { answeredWithinASecond = probes = peakThreads = 0, slowest = 0; });
  state.counters["answered_within_1s"] = benchmark::Counter(answeredWithinASecond, benchmark::Counter::kAvgIterations);
  state.counters["slowest_probe_ms"] = slowest * 1000.0;
  state.counters["server_peak_threads"] = peakThreads;
}

/// A probe beside `count` clients that send `trickle` a piece every `every`.
void probeBesideSlowClients(benchmark::State& state, ServerProcess& server, int count, std::chrono::milliseconds every,
                            const Trickle& trickle) {
  probeBeside(state, server, [&] { return std::make_unique<Tricklers>(server.port(), count, every, trickle); });
}

/// Beside 1,000 clients that send their heads a line every 100 ms.
void BM_ProbeBeside1000SlowHeads(benchmark::State& state, ServerProcess* server) {
  probeBesideSlowClients(state, *server, 1000, std::chrono::milliseconds(100), kHeadLineByLine);
}

/// Beside 100 clients that send a body of 100,000 bytes a byte a second.
void BM_ProbeBeside100SlowBodies(benchmark::State& state, ServerProcess* server) {
  probeBesideSlowClients(state, *server, 100, std::chrono::milliseconds(1000), kBodyByteByByte);
}

/// Beside `count` clients that ask for the app list and read none of it (an answer of megabytes
/// with BRENVOLD_DEMO_SERVER_ARGS="--generate-apps 10000").
void probeBesideSlowReaders(benchmark::State& state, ServerProcess& server, int count) {
  const std::string request = appListRequest(signIn(server.port()));
  probeBeside(state, server, [&] { return std::make_unique<SlowReaders>(server.port(), count, request); });
  state.counters["answer_bytes"] = static_cast<double>(appListBytes);
}

void BM_ProbeBeside64SlowReaders(benchmark::State& state, ServerProcess* server) {
  probeBesideSlowReaders(state, *server, 64);
}

void BM_ProbeBeside1000SlowReaders(benchmark::State& state, ServerProcess* server) {
  probeBesideSlowReaders(state, *server, 1000);
}

void BM_ProbeBeside3000SlowReaders(benchmark::State& state, ServerProcess* server) {
  probeBesideSlowReaders(state, *server, 3000);
}

/// 100 clients that each send a head announcing a body of 4,000,000 bytes and all of it but its
/// last byte, then a probe request; to a fresh server process each time. The figures: that
/// process's peak resident set, the clients refused at once, and the probe's wait.
void BM_BodiesHeldBy100Clients(benchmark::State& state, const std::string& program,
                               const std::vector<std::string>& arguments) {
  constexpr std::size_t kBody = 4'000'000;
  const std::string head =
      "POST /vizaz/security/rest/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(kBody) + "\r\n\r\n";
  const std::string body(kBody - 1, ' ');
  double peak = 0, refused = 0, probeMs = 0;
  for (auto _ : state) {
    ServerProcess server(program, arguments);
    std::vector<std::unique_ptr<Connection>> clients(100);
    std::vector<std::thread> senders;
    senders.reserve(clients.size());
    for (auto& client : clients) {
      senders.emplace_back([&] {
        client = std::make_unique<Connection>(server.port());
        client->send(head + body);
      });
    }
    for (auto& sender : senders) sender.join();
    const auto sent = Clock::now();
    Connection probe(server.port());
    const bool answered = probe.send(kRequest) && probe.status(sent + kClientPatience) != 0;
    probeMs = answered ? std::chrono::duration<double, std::milli>(Clock::now() - sent).count() : 1e9;
    // A held body is not answered: each client waits for its answer in a thread of its own.
    std::atomic<int> refusedNow = 0;
    std::vector<std::thread> readers;
    readers.reserve(clients.size());
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    for (auto& client : clients) {
      readers.emplace_back([&] {
        if (client->status(deadline) == 503) ++refusedNow;
      });
    }
    for (auto& reader : readers) reader.join();
    refused = refusedNow;
    peak = std::max(peak, server.peakRssMb());
  }
  state.counters["server_peak_rss_MB"] = peak;
  state.counters["refused_503"] = refused;
  state.counters["probe_ms"] = probeMs;
}

/// Up to 500,000 header fields of 1 KB in one request, to a fresh server process each time; the
/// figure is that process's peak resident set.
void BM_HeaderFlood(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments) {
  double peak = 0;
  for (auto _ : state) {
    ServerProcess server(program, arguments);
    Connection flood(server.port());
    flood.send(kPartialHead);
    const std::string field = "X-Flood: " + std::string(1013, 'f') + "\r\n";
    std::string batch;
    for (int i = 0; i < 64; ++i) batch += field;
    int sent = 0;
    while (sent < 500000 && flood.send(batch)) sent += 64;
    flood.send("\r\n");
    state.counters["status"] = flood.status(Clock::now() + std::chrono::seconds(60));
    state.counters["fields_sent"] = sent;
    peak = std::max(peak, server.peakRssMb());
  }
  state.counters["server_peak_rss_MB"] = peak;
}

/// A trivial server of the HTTP library: every GET is answered with `bodyBytes` bytes, kept alive
/// as long as the demo server keeps its connections.
int serveBody(std::size_t bodyBytes) {
  httplib::Server server;
  const std::string body(bodyBytes, 'x');
  server.Get(".*",
             [&body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
  server.set_keep_alive_max_count(100);
  server.set_tcp_nodelay(true);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::printf("port %d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}

/// The same trivial handler on the demo server's connection layer (the loopback server): what the
/// layer itself costs, apart from the demo server's routes.
int serveBodyOnLoopbackServer(std::size_t bodyBytes) {
  platform::server::LoopbackHttpServer server;
  const std::string body(bodyBytes, 'x');
  server.http().Get(
      ".*", [&body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
  std::printf("port %d\n", server.start());
  std::fflush(stdout);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}

void registerAll() {
  const char* list = std::getenv("BRENVOLD_DEMO_SERVERS");
  if (!list) throw std::runtime_error("name the server programs in BRENVOLD_DEMO_SERVERS (name=path,...)");
  const auto arguments = [] {
    auto all = std::vector<std::string>{"--port", "0"};
    for (auto& word : words(std::getenv("BRENVOLD_DEMO_SERVER_ARGS"))) all.push_back(word);
    return all;
  }();
  const auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  const auto repeat = [&](benchmark::internal::Benchmark* b, int times) {
    b->Iterations(1)->Repetitions(times)->ComputeStatistics("min", min)->UseRealTime()->Unit(benchmark::kMillisecond);
  };
  std::istringstream entries(list);
  for (std::string entry; std::getline(entries, entry, ',');) {
    const auto equals = entry.find('=');
    const std::string name = entry.substr(0, equals), program = entry.substr(equals + 1);
    auto& server = servers()[name] = std::make_unique<ServerProcess>(program, arguments);
    if (appListBytes == 0) {
      Connection connection(server->port());
      connection.send(appListRequest(signIn(server->port())));
      appListBytes = connection.answer(Clock::now() + kClientPatience).bodyBytes;
    }
    const std::pair<const char*, void (*)(benchmark::State&, ServerProcess*)> arms[] = {
        {"KeptAliveConnection", BM_KeptAliveConnection},
        {"AppList", BM_AppList},
        {"AppListAt32Connections", BM_AppListAt32Connections},
        {"ConcurrentClients", BM_ConcurrentClients},
        {"KeptAliveClients", BM_KeptAliveClients},
        {"RequestBesideSlowAndIdleClients", BM_RequestBesideSlowAndIdleClients},
        {"ProbeBeside1000SlowHeads", BM_ProbeBeside1000SlowHeads},
        {"ProbeBeside100SlowBodies", BM_ProbeBeside100SlowBodies},
        {"ProbeBeside64SlowReaders", BM_ProbeBeside64SlowReaders},
        {"ProbeBeside1000SlowReaders", BM_ProbeBeside1000SlowReaders},
        {"ProbeBeside3000SlowReaders", BM_ProbeBeside3000SlowReaders},
    };
    for (const auto& [arm, function] : arms)
      repeat(benchmark::RegisterBenchmark((std::string(arm) + "/" + name).c_str(), function, server.get()), 7);
    repeat(benchmark::RegisterBenchmark(("HeaderFlood/" + name).c_str(), BM_HeaderFlood, program, arguments), 2);
    repeat(benchmark::RegisterBenchmark(("BodiesHeldBy100Clients/" + name).c_str(), BM_BodiesHeldBy100Clients, program,
                                        arguments),
           2);
  }
  // The HTTP library's own floor for the app list's body.
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) throw std::runtime_error("cannot find this program");
  auto& trivial = servers()["trivial"] =
      std::make_unique<ServerProcess>(std::string(self, static_cast<std::size_t>(length)),
                                      std::vector<std::string>{"--serve-body", std::to_string(appListBytes)});
  repeat(benchmark::RegisterBenchmark("AppList/trivial", BM_AppListTrivialServer, trivial.get()), 7);
  repeat(benchmark::RegisterBenchmark("AppListAt32Connections/trivial", BM_AppListAt32ConnectionsTrivialServer,
                                      trivial.get()),
         7);
  // The trivial handler on the loopback server.
  auto& loopback = servers()["loopback"] = std::make_unique<ServerProcess>(
      std::string(self, static_cast<std::size_t>(length)),
      std::vector<std::string>{"--serve-body-on-loopback-server", std::to_string(appListBytes)});
  repeat(benchmark::RegisterBenchmark("AppListAt32Connections/trivial-on-loopback-server",
                                      BM_AppListAt32ConnectionsTrivialServer, loopback.get()),
         7);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--serve-body") return serveBody(std::stoul(argv[2]));
  if (argc == 3 && std::string(argv[1]) == "--serve-body-on-loopback-server")
    return serveBodyOnLoopbackServer(std::stoul(argv[2]));
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  servers().clear();
  benchmark::Shutdown();
  return 0;
}
