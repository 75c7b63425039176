#include "HttpServer.h"

// Requests are GETs with short queries; anything longer is refused by the transport.
#define CPPHTTPLIB_REQUEST_URI_MAX_LENGTH 4096
#define CPPHTTPLIB_HEADER_MAX_LENGTH 8192
#include <httplib.h>

#include <cstdio>

namespace ibserver {

struct HttpServer::Impl {
  httplib::Server server;
  std::thread thread;
};

HttpServer::HttpServer(Api& api) : impl_(std::make_unique<Impl>()) {
  auto& s = impl_->server;
  s.set_payload_max_length(1024);
  s.set_read_timeout(10, 0);
  s.set_write_timeout(10, 0);
  s.set_keep_alive_timeout(2);
  s.set_tcp_nodelay(true);  // answers are small: no waiting for more to send
  s.Get(".*", [&api](const httplib::Request& req, httplib::Response& res) {
    // The query is read here, not by the transport, so that no piece of it is dropped unseen.
    size_t q = req.target.find('?');
    Params params;
    Answer a = ParseQuery(q == std::string::npos ? "" : std::string_view(req.target).substr(q + 1), params)
                   ? api.Handle(req.path, params)
                   : Answer{400, "bad request: malformed query\n"};
    res.status = a.status;
    res.set_content(a.body, a.contentType.c_str());
  });
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const ServerOptions& options, std::string& error) {
  int threads = options.threads > 0 ? options.threads : 1;
  impl_->server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  if (options.port == 0) {
    port_ = impl_->server.bind_to_any_port(options.host);
  } else {
    port_ = impl_->server.bind_to_port(options.host, options.port) ? options.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
    return false;
  }
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  return true;
}

void HttpServer::Wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

void HttpServer::Stop() {
  impl_->server.stop();
  Wait();
}

}  // namespace ibserver
