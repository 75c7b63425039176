/*
 * Runs the HTTP client against real servers on the loopback address and checks what reaches the
 * caller. A request goes out through Get, and its completion runs later, inside
 * MainThread::RunFrameTasks, on the thread that pumps the frames. Fetch wraps this in a bounded
 * loop so that most checks read like plain calls, while the last two fixture tests also drive Get
 * and the frames by hand to look at the order itself. URL escaping is checked over the wire,
 * through the /echo answer, and directly on EscapeUrl.
 */
#include "platform/Http.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/TempDir.h"
#include "platform/MainThread.h"

namespace ib {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// A real web server on 127.0.0.1 with the answers the tests need.
class WebServer {
 public:
  explicit WebServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                     std::string scheme = "http")
      : owned_(std::move(server)), server_(*owned_), scheme_(std::move(scheme)) {
    server_.set_keep_alive_max_count(1);  // no idle connections to wait for at the end
    server_.Get("/hello",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hi there", "text/plain"); });
    // The first line returns the target as it came over the wire, the second the decoded
    // parameters, so one answer shows both the escaping and its meaning.
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.target + "\n" + req.get_param_value("msg") + "|" + req.get_param_value("name") + "|" +
                          req.get_param_value("pct"),
                      "text/plain");
    });
    // Up to 500 naps of 10 ms, about 5 seconds, far beyond the 200 ms limit a test sets. The flag
    // is polled on each nap so that shutting the server down need not sit out the rest.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 500 && !stopping_; ++i) std::this_thread::sleep_for(10ms);
      res.set_content("late", "text/plain");
    });
    server_.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1 << 20, 'x'), "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    // Redirects to itself, so only the client's own redirect limit ends the chase.
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    // Binding comes before the thread starts, so port_ is settled by the time Url() reads it. The
    // wait below is skipped when no port was bound, as the loop would then never run.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the loop runs, so a quick test would wait on it forever.
    while (port_ > 0 && !server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~WebServer() {
    // The flag goes first so that a /slow handler still running leaves at its next nap; stop()
    // then ends the listening loop, and only after that can join() return.
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& rest) const { return scheme_ + "://127.0.0.1:" + std::to_string(port_) + rest; }

 private:
  // Must stay declared before server_: members are initialised in declaration order, and server_
  // is bound to what this points at.
  std::unique_ptr<httplib::Server> owned_;
  httplib::Server& server_;
  std::string scheme_;
  // Written by the thread that destroys the server and read by handler threads, hence atomic.
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  std::thread thread_;
};

// A port on 127.0.0.1 that nobody listens on.
int ClosedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the zeroed address is 0, which lets the kernel pick a free one; getsockname then
  // tells which. The socket is closed without ever listening, so a connection to that port is
  // refused.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// Gives each test a server and a client of its own. MainThread is reached through static calls and
// so outlives a test, which is why it is reset on both sides. client_ is declared after server_
// and therefore destroyed first, while the server still runs.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { MainThread::Reset(); }
  void TearDown() override { MainThread::Reset(); }

  // Runs frames until the answer came; bounded, so a hang fails instead of waiting forever.
  HttpResult Fetch(const std::string& url, const HttpOptions& options = {}) {
    HttpResult got;
    bool done = false;
    client_.Get(
        url, [&](const HttpResult& r) { got = r, done = true; }, options);
    // 20000 naps of 1 ms give at least 20 seconds, well above the 5 seconds /slow can take. A
    // plain bool is enough for done, because the completion runs inside RunFrameTasks on this same
    // thread.
    for (int frame = 0; frame < 20000 && !done; ++frame) {
      MainThread::RunFrameTasks();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(done) << url << " never answered";
    return got;
  }

  WebServer server_;
  HttpClient client_;
};

TEST_F(HttpTest, AnswersAndFailuresReachTheCompletion) {
  HttpResult ok = Fetch(server_.Url("/hello"));
  EXPECT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "hi there");
  EXPECT_EQ(ok.error, "");

  // An error status is still an answer: ok is false, but the status is kept and named in the
  // error.
  HttpResult missing = Fetch(server_.Url("/nothing/here"));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error, "HTTP status 404");

  HttpResult refused = Fetch("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/api");
  EXPECT_FALSE(refused.ok);
  // Nothing spoke HTTP here, so the status stays 0, which tells a failed connection from a
  // server's error.
  EXPECT_EQ(refused.status, 0);
  EXPECT_NE(refused.error.find("onnect"), std::string::npos) << refused.error;  // curl's own text

  HttpResult moved = Fetch(server_.Url("/moved"));
  EXPECT_TRUE(moved.ok) << moved.error;
  EXPECT_EQ(moved.body, "hi there");

  HttpOptions few;
  // /loop would go on without end; after three redirects the client gives up and the error says
  // so.
  few.maxRedirects = 3;
  HttpResult loop = Fetch(server_.Url("/loop"), few);
  EXPECT_FALSE(loop.ok);
  EXPECT_NE(loop.error.find("redirects"), std::string::npos) << loop.error;
}

TEST_F(HttpTest, SlowAnswersTimeOutAndHugeOnesAreCut) {
  HttpOptions quick;
  quick.timeoutMs = 200;
  HttpResult slow = Fetch(server_.Url("/slow"), quick);
  EXPECT_FALSE(slow.ok);
  EXPECT_NE(slow.error.find("timed out"), std::string::npos) << slow.error;

  HttpOptions small;
  // 65536 of the 1048576 bytes are let through. The cut answer counts as a failure, yet the part
  // that arrived is still handed over.
  small.maxBodyBytes = 64 * 1024;
  HttpResult huge = Fetch(server_.Url("/huge"), small);
  EXPECT_FALSE(huge.ok);
  EXPECT_TRUE(huge.truncated);
  EXPECT_EQ(huge.body, std::string(64 * 1024, 'x'));
  EXPECT_NE(huge.error.find("cut"), std::string::npos) << huge.error;

  // The same page under default options shows that the cut came from the limit above, and that 1
  // MiB fits the default.
  HttpResult whole = Fetch(server_.Url("/huge"));
  EXPECT_TRUE(whole.ok) << whole.error;
  EXPECT_EQ(whole.body.size(), 1u << 20);
}

TEST_F(HttpTest, HttpsCertificatesAreVerified) {
  TempDir dir;
  // Makes a self-signed certificate valid for one day; -nodes leaves the key without a passphrase,
  // so the server can load it unattended.
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                    (dir / "key.pem") + "' -out '" + (dir / "cert.pem") + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  WebServer tls(std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(), (dir / "key.pem").c_str()), "https");
  // A certificate nobody vouches for is refused, not read.
  HttpResult r = Fetch(tls.Url("/hello"));
  EXPECT_FALSE(r.ok);
  // /hello would have said "hi there", so an empty body shows that no answer was taken from this
  // server.
  EXPECT_EQ(r.body, "");
  EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

TEST_F(HttpTest, BlanksAndNonAsciiInTheQueryArriveEscaped) {
  // The %25 is escaped already and must stay so: escaping it again would send %2525, and the
  // server would decode that to "50%25" instead of "50%".
  HttpResult r = Fetch(server_.Url("/echo?msg=hello world&name=小明&pct=50%25"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, "/echo?msg=hello%20world&name=%E5%B0%8F%E6%98%8E&pct=50%25\nhello world|小明|50%");
}

TEST_F(HttpTest, CompletionRunsOnlyInsideTheFrameTasksOfTheCallingThread) {
  bool ran = false;
  std::thread::id ranOn;
  client_.Get(server_.Url("/hello"), [&](const HttpResult& r) {
    ran = true;
    ranOn = std::this_thread::get_id();
    EXPECT_EQ(r.body, "hi there");
  });
  EXPECT_FALSE(ran);
  // Waits without running a frame. InFlight falls to 0 once the answer is in, even though its
  // completion has yet to run.
  for (int i = 0; i < 20000 && client_.InFlight() > 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(client_.InFlight(), 0);
  EXPECT_FALSE(ran) << "the answer is in, but no frame has run yet";
  MainThread::RunFrameTasks();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(HttpTest, ShutdownCancelsWhatRunsAndRefusesWhatComes) {
  bool slowDone = false;
  client_.Get(server_.Url("/slow"), [&](const HttpResult&) { slowDone = true; });
  for (int i = 0; i < 50; ++i) MainThread::RunFrameTasks();
  client_.Shutdown();  // joins the worker without waiting for the slow answer
  EXPECT_EQ(client_.InFlight(), 0);
  // A request made after Shutdown still gets its completion, with an error, so callers are not
  // left waiting.
  HttpResult late = Fetch(server_.Url("/hello"));
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.error, "web requests are shut down");
  MainThread::RunFrameTasks();
  // The cancelled request's completion is dropped, not called with an error, even after further
  // frames.
  EXPECT_FALSE(slowDone);
}

TEST(EscapeUrl, EscapesWhatMayNotStandAndNothingTwice) {
  // A percent sign followed by two hex digits is taken as an escape and kept, as in %2f; otherwise
  // it becomes %25, so "50%" gives "50%25" and "%zz" gives "%25zz". That rule is also what makes a
  // second pass change nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/api/log.php?a=1 2&b=x", "http://h/api/log.php?a=1%202&b=x"},
      {"http://h/p?n=小", "http://h/p?n=%E5%B0%8F"},
      {"http://h/p?x=%20already%2fescaped", "http://h/p?x=%20already%2fescaped"},
      {"http://h/p?pct=50%", "http://h/p?pct=50%25"},
      {"http://h/p?bad=%zz", "http://h/p?bad=%25zz"},
      {"http://h/p?q=\"a|b\"{c}", "http://h/p?q=%22a%7Cb%22%7Bc%7D"},
      {"http://h/p?tab=\t", "http://h/p?tab=%09"},
      {"http://h:8080/a/b?c=d#e", "http://h:8080/a/b?c=d#e"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(EscapeUrl(in), out) << in;
    EXPECT_EQ(EscapeUrl(EscapeUrl(in)), out) << "escaping twice changes nothing: " << in;
  }
}

}  // namespace
}  // namespace ib
