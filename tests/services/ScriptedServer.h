#pragma once
// A web API on 127.0.0.1 whose answers a test lines up; every request target is kept.
#include <httplib.h>

#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ib::test {

class ScriptedServer {
 public:
  ScriptedServer() {
    server_.set_keep_alive_max_count(1);  // no idle connection holds up the stop
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      targets_.push_back(req.target);
      std::string answer = "success";
      auto& queue = answers_[req.path];
      if (!queue.empty()) {
        answer = queue.front();
        queue.pop_front();
      }
      res.set_content(answer, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ScriptedServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  /// The next answers to requests of `path`; after them (and for other paths) "success".
  void Answer(const std::string& path, std::initializer_list<std::string> a) {
    std::lock_guard lock(mu_);
    answers_[path].insert(answers_[path].end(), a);
  }
  std::vector<std::string> Targets() {
    std::lock_guard lock(mu_);
    return targets_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::map<std::string, std::deque<std::string>> answers_;
  std::vector<std::string> targets_;
};

}  // namespace ib::test
