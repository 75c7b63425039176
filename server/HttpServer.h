#pragma once
// The web API over HTTP: one listening socket, a pool of worker threads.
#include <memory>
#include <string>
#include <thread>

#include "Api.h"

namespace ibserver {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  ///< 0: any free port
  int threads = 8;
};

class HttpServer {
 public:
  explicit HttpServer(Api& api);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// Binds and starts serving on a thread of its own; false when the port cannot be bound.
  bool Start(const ServerOptions& options, std::string& error);
  /// The bound port once started.
  int port() const { return port_; }
  /// Serves on the calling thread until Stop (from another thread or a signal).
  void Wait();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace ibserver
