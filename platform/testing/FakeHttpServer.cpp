// SPDX-License-Identifier: Apache-2.0
#include "platform/testing/FakeHttpServer.h"

#include <httplib.h>
#include <openssl/pem.h>

#include <limits>
#include <set>
#include <stdexcept>

#include "platform/server/LoopbackHttpServer.h"

namespace platform::testing {
namespace {

std::unique_ptr<server::LoopbackHttpServer> makeServer(const std::optional<TestCertificate>& certificate,
                                                       bool keepAlive, std::size_t workerThreads) {
  server::ServerLimits limits;
  // Without keep-alive, the limit of one request makes each connection close after its answer.
  limits.requestsPerConnection = keepAlive ? std::numeric_limits<std::size_t>::max() : 1;
  if (workerThreads > 0) limits.workers = workerThreads;
  if (!certificate) return std::make_unique<server::LoopbackHttpServer>(limits);
  BIO* certBio =
      BIO_new_mem_buf(certificate->certificatePem.data(), static_cast<int>(certificate->certificatePem.size()));
  BIO* keyBio = BIO_new_mem_buf(certificate->privateKeyPem.data(), static_cast<int>(certificate->privateKeyPem.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  BIO_free(keyBio);
  if (!cert || !key) throw std::runtime_error("unreadable test certificate");
  auto server = std::make_unique<server::LoopbackHttpServer>(cert, key, limits);
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!server->valid()) throw std::runtime_error("TLS server could not be set up");
  return server;
}

}  // namespace

FakeHttpServer::FakeHttpServer(const Options& options)
    : server_(makeServer(options.certificate, options.keepAlive, options.workerThreads)) {
  start();
}

// server_ is declared first and so destroyed last; stopping it here keeps running handlers from
// using a mutex or route table that is already gone.
FakeHttpServer::~FakeHttpServer() { stop(); }

void FakeHttpServer::start() {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded;
    recorded.method = req.method;
    recorded.path = req.path;
    if (auto q = req.target.find('?'); q != std::string::npos) recorded.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) recorded.headers.addValue(value, name);
    recorded.body = req.body;
    recorded.remotePort = req.remote_port;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the answer is worked out, so a test can see a request whose answer is
      // still delayed.
      requests_.push_back(recorded);
    }
    FakeResponse answer = this->answer(recorded);
    if (answer.delay > Seconds::zero()) {
      std::unique_lock lock(mutex_);
      // Waits on the condition variable so that stop() can end a long delay early; the answer is
      // still written afterwards.
      stopping_.wait_for(lock, answer.delay, [this] { return stopped_; });
    }
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    if (answer.dropConnection) {
      auto body = std::make_shared<std::string>(answer.body);
      auto sendFirst = std::min(answer.dropAfter, body->size());
      // Announces one byte more than the body holds, so the response stays incomplete even when
      // dropAfter covers the whole body. With a body of 10 bytes and dropAfter 4, the length is
      // 11, 4 bytes go out, and the call at offset 4 returns false.
      res.set_content_provider(body->size() + 1, answer.contentType,
                               [body, sendFirst](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < sendFirst) {
                                   sink.write(body->data() + offset, sendFirst - offset);
                                   return true;
                                 }
                                 return false;  // closes the connection mid-body
                               });
    } else if (answer.chunked) {
      auto body = std::make_shared<std::string>(answer.body);
      res.set_chunked_content_provider(answer.contentType, [body](size_t offset, httplib::DataSink& sink) {
        constexpr std::size_t kChunk = 16 << 10;
        // A body of 40000 bytes goes out as 16384, 16384 and 7232 bytes; the call at offset 40000
        // then ends the response.
        if (offset < body->size()) {
          sink.write(body->data() + offset, std::min(kChunk, body->size() - offset));
        } else {
          sink.done();
        }
        return true;
      });
    } else {
      res.set_content(answer.body, answer.contentType);
    }
  };
  httplib::Server& http = server_->http();
  http.Get(".*", handler);
  http.Post(".*", handler);
  http.Put(".*", handler);
  http.Patch(".*", handler);
  http.Delete(".*", handler);
  http.Options(".*", handler);
  port_ = server_->start();
}

void FakeHttpServer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Set under the mutex, so a delayed handler cannot check the flag and then miss the wake-up.
    stopped_ = true;
  }
  // Delayed handlers are woken first, because stopping the server waits for running ones.
  stopping_.notify_all();
  server_->stop();
}

std::string FakeHttpServer::baseUrl() const {
  return std::string(server_->tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeHttpServer::route(const std::string& method, const std::string& path, FakeResponse response) {
  route(method, path, [response = std::move(response)](const RecordedRequest&) { return response; });
}

void FakeHttpServer::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

FakeResponse FakeHttpServer::answer(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find({request.method, request.path});
    if (it == routes_.end()) return FakeResponse{404, {}, "", "text/plain"};
    // Copied so that it runs without the mutex: a handler may itself call route() or requests(),
    // which lock it.
    handler = it->second;
  }
  return handler(request);
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t FakeHttpServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::size_t FakeHttpServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  std::set<int> ports;
  for (const auto& r : requests_) ports.insert(r.remotePort);
  return ports.size();
}

void FakeHttpServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace platform::testing
