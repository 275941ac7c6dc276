// GET /api/health and GET /api/sessions (10 live sessions) under wrk, beside nginx serving static
// files of the same sizes on another loopback port, at the same connection count.

#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "remote_gateway/remote_gateway.h"
#include "terminal_core/sessions/shared_workspace.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "test_support/temp_dir.h"

namespace {

using namespace brovanthe;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

// These sessions set the length of the /api/sessions body, and so the size of the file nginx
// serves for it.
constexpr int kSessions = 10;
constexpr int kConnections = 32;
constexpr int kWrkThreads = 2;
constexpr const char* kDuration = "5s";

// A plain blocking request on its own connection, asking the server to close afterwards. Any
// status but 200 throws, so an error page can never be saved as the body nginx will serve.
std::string http_get(std::uint16_t port, const std::string& target) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, fmt::format("127.0.0.1:{}", port));
  request.keep_alive(false);
  http::write(socket, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> reply;
  http::read(socket, buffer, reply);
  if (reply.result_int() != 200)
    throw std::runtime_error(fmt::format("{} answered {}", target, reply.result_int()));
  return reply.body();
}

// Binding to port 0 lets the system choose a port. The acceptor closes on return, which leaves
// that port for nginx to bind.
std::uint16_t free_loopback_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// nginx in the foreground on a private prefix; stopped (SIGQUIT) and reaped on destruction.
class NginxServer {
 public:
  // Every path in the configuration lies under the prefix, so nginx needs no system folders.
  // Doubled braces are fmt's way of writing a single one.
  NginxServer(const std::filesystem::path& prefix, std::uint16_t port) {
    const auto conf = prefix / "nginx.conf";
    std::ofstream(conf) << fmt::format(
        "daemon off;\nworker_processes auto;\npid {0}/nginx.pid;\nerror_log {0}/error.log;\n"
        "events {{ worker_connections 1024; }}\n"
        "http {{\n  access_log off;\n  default_type application/json;\n"
        "  client_body_temp_path {0}/body; proxy_temp_path {0}/proxy; fastcgi_temp_path {0}/fastcgi;\n"
        "  uwsgi_temp_path {0}/uwsgi; scgi_temp_path {0}/scgi;\n"
        "  server {{ listen 127.0.0.1:{1}; root {0}/www; }}\n}}\n",
        prefix.string(), port);
    // The argument array holds bare pointers into these strings, so they are named variables that
    // live until the spawn call is done.
    const std::string conf_text = conf.string();
    const std::string prefix_text = prefix.string() + "/";
    const std::string error_log = (prefix / "error.log").string();
    std::vector<const char*> argv = {"nginx",           "-p", prefix_text.c_str(), "-e",
                                     error_log.c_str(), "-c", conf_text.c_str(),   nullptr};
    // posix_spawnp searches PATH and returns an error number directly, so anything but 0 means
    // failure.
    if (::posix_spawnp(&pid_, "nginx", nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) !=
        0) {
      throw std::runtime_error("cannot start nginx");
    }
    // The spawn returns before nginx listens, so connections are tried up to 200 times with 25 ms
    // between them, about five seconds. The first that succeeds ends the constructor.
    for (int attempt = 0; attempt < 200; ++attempt) {
      try {
        asio::io_context io;
        tcp::socket probe(io);
        probe.connect({asio::ip::make_address("127.0.0.1"), port});
        return;
      } catch (const boost::system::system_error&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
    throw std::runtime_error("nginx did not start listening; see " + error_log);
  }
  // SIGQUIT asks nginx to finish its work and leave. Waiting for it avoids a zombie and means it
  // has ended before main's temporary folder, declared earlier and so destroyed later, is removed.
  ~NginxServer() {
    ::kill(pid_, SIGQUIT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // A copy would hold the same process id, and both destructors would signal and wait for it.
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

 private:
  pid_t pid_ = -1;
};

// The first three figures are read from wrk's output. The CPU time is filled in by main for the
// gateway only and stays 0 for nginx.
struct WrkResult {
  double requests_per_second = 0;
  double p99_ms = 0;
  double requests = 0;
  double cpu_us_per_request = 0;  // this process's threads (the gateway's), not wrk's or nginx's
};

// Adds user and system time over all threads of this process. RUSAGE_SELF leaves out child
// processes, so wrk, nginx and the session shells are not counted.
double process_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// wrk picks the unit to suit the size: 850us becomes 0.85 and 1.2s becomes 1200. A value in ms
// passes through unchanged.
double to_milliseconds(double value, const std::string& unit) {
  if (unit == "us") return value / 1000;
  if (unit == "s") return value * 1000;
  return value;
}

// Runs wrk to its end and reads its printed report. A missing figure throws with the whole output,
// so a changed format or a failed start cannot pass as a zero result.
WrkResult run_wrk(const std::string& url) {
  const std::string command =
      fmt::format("wrk -t{} -c{} -d{} --latency {} 2>&1", kWrkThreads, kConnections, kDuration, url);
  // The deleter calls pclose on every way out, exceptions included, which also waits for wrk to
  // end.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run wrk");
  std::string output;
  char chunk[4096];
  while (const auto got = std::fread(chunk, 1, sizeof chunk, pipe.get())) output.append(chunk, got);

  // The matches point into output, so that string must not change while they are in use.
  std::smatch match;
  WrkResult result;
  if (!std::regex_search(output, match, std::regex(R"(Requests/sec:\s+([0-9.]+))")))
    throw std::runtime_error("unexpected wrk output:\n" + output);
  result.requests_per_second = std::stod(match[1]);
  if (!std::regex_search(output, match, std::regex(R"(([0-9]+) requests in)")))
    throw std::runtime_error("unexpected wrk output:\n" + output);
  result.requests = std::stod(match[1]);
  if (!std::regex_search(output, match, std::regex(R"(99%\s+([0-9.]+)(us|ms|s))")))
    throw std::runtime_error("unexpected wrk output:\n" + output);
  result.p99_ms = to_milliseconds(std::stod(match[1]), match[2]);
  // wrk prints this line only when some replies had another status. Fast error replies would
  // flatter the rate, so the round is refused.
  if (output.find("Non-2xx") != std::string::npos) throw std::runtime_error("errors under load:\n" + output);
  return result;
}

struct RoundResult {
  WrkResult gateway;
  WrkResult nginx;
  // Above 1 the gateway answers more requests than nginx: 60,000 against 100,000 gives 0.6.
  double rps_ratio() const { return gateway.requests_per_second / nginx.requests_per_second; }
  // Here lower is better: a p99 of 3 ms against 2 ms gives 1.5.
  double p99_ratio() const { return gateway.p99_ms / nginx.p99_ms; }
};

void print_round(const std::string& path, int round, const RoundResult& result) {
  fmt::print(
      "{:<14} round {} gateway {:>7.0f} req/s p99 {:>6.2f} ms | nginx {:>7.0f} req/s p99 {:>6.2f} ms | "
      "ratios req/s {:.2f} p99 {:.2f} | gateway CPU {:.1f} us per request\n",
      path, round, result.gateway.requests_per_second, result.gateway.p99_ms,
      result.nginx.requests_per_second, result.nginx.p99_ms, result.rps_ratio(), result.p99_ratio(),
      result.gateway.cpu_us_per_request);
}

// Takes a copy, so sorting leaves the caller's rounds in order. An even count averages the middle
// two: 3, 1, 2, 4 gives 2.5. The list must not be empty, which main ensures by running at least
// one round.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median is taken over each round's ratio and not over the two servers' rates separately, so
// figures are compared only within a round. Ratios of 0.6, 0.2 and 0.7 give 0.6: one disturbed
// round does not decide the result.
void print_medians(const std::string& path, const std::vector<RoundResult>& rounds) {
  std::vector<double> rps_ratios, p99_ratios, cpu;
  for (const auto& round : rounds) {
    rps_ratios.push_back(round.rps_ratio());
    p99_ratios.push_back(round.p99_ratio());
    cpu.push_back(round.gateway.cpu_us_per_request);
  }
  const double rps_ratio = median(rps_ratios);
  const double p99_ratio = median(p99_ratios);
  fmt::print(
      "{:<14} median of {}: req/s ratio {:.2f} (goal >= 0.5: {}), p99 ratio {:.2f} (goal <= 2: {}); gateway "
      "CPU {:.1f} us per request\n",
      path, rounds.size(), rps_ratio, rps_ratio >= 0.5 ? "met" : "MISSED", p99_ratio,
      p99_ratio <= 2 ? "met" : "MISSED", median(cpu));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  try {
    // Declared first so that it outlives nginx and the gateway, which both use it.
    test_support::TempDir folder;
    auto workspace = std::make_shared<SharedWorkspace>(TerminalRegistry("sh"));
    // The sessions exist before the gateway is asked for its list, so the saved /api/sessions body
    // describes all ten.
    for (int i = 0; i < kSessions; ++i) {
      CreateSessionOptions options;
      options.cwd = folder.path();
      auto session = workspace->create_and_show(options);
      if (!session) throw std::runtime_error(session.error().chain());
    }
    GatewayConfig config;
    // Port 0 lets the system choose, and the real port is read back after the start. The text is a
    // constant, so the parse result is used without a test.
    config.listen = *parse_listen_address("127.0.0.1:0");
    auto handle = RemoteGateway(config, [] {
                    return std::optional<std::string>();
                  }).start(workspace, DesktopIntegration{});
    if (!handle) throw std::runtime_error(handle.error().chain());
    const auto gateway_port = handle->bound_port_for_testing();
    if (!gateway_port) throw std::runtime_error("the gateway could not bind");

    // nginx serves files as long as the gateway's answers. Its workers may run as another user.
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                           std::filesystem::perms::others_exec);
    // nginx's root is the www folder, so a request for /api/health finds www/api/health and both
    // servers can be given the same paths.
    const auto www = folder.path() / "www" / "api";
    std::filesystem::create_directories(www);
    // Each body is fetched once and then served unchanged. The temporary streams close at the end
    // of their statements, so the sizes printed next are those of complete files.
    std::ofstream(www / "health") << http_get(*gateway_port, "/api/health");
    std::ofstream(www / "sessions") << http_get(*gateway_port, "/api/sessions");
    fmt::print("bodies: /api/health {} bytes, /api/sessions {} bytes; {} connections, {} wrk threads, {}\n",
               std::filesystem::file_size(www / "health"), std::filesystem::file_size(www / "sessions"),
               kConnections, kWrkThreads, kDuration);
    const auto nginx_port = free_loopback_port();
    NginxServer nginx(folder.path(), nginx_port);

    // Gateway and nginx in turn, round after round, so a busy spell on a shared
    // machine spoils one round's pair rather than one server's every figure.
    const std::vector<std::string> paths = {"/api/health", "/api/sessions"};
    // The outer index follows paths, and each inner list gains one result per round.
    std::vector<std::vector<RoundResult>> results(paths.size());
    for (int round = 1; round <= rounds; ++round) {
      for (std::size_t i = 0; i < paths.size(); ++i) {
        RoundResult result;
        // Read directly before the gateway's run and again directly after it, so nginx's turn does
        // not count. 2.5 s of CPU time over 250,000 requests comes to 10 us each.
        const double cpu_before = process_cpu_seconds();
        result.gateway = run_wrk(fmt::format("http://127.0.0.1:{}{}", *gateway_port, paths[i]));
        result.gateway.cpu_us_per_request =
            (process_cpu_seconds() - cpu_before) * 1e6 / result.gateway.requests;
        result.nginx = run_wrk(fmt::format("http://127.0.0.1:{}{}", nginx_port, paths[i]));
        print_round(paths[i], round, result);
        results[i].push_back(result);
      }
    }
    // Missed goals are printed but do not change the exit code; only an exception makes it 1.
    for (std::size_t i = 0; i < paths.size(); ++i) print_medians(paths[i], results[i]);
    for (const auto& session : workspace->registry().list_sessions())
      (void)workspace->registry().close_session(session.id);
  } catch (const std::exception& error) {
    fmt::print(stderr, "gateway_http_bench: {}\n", error.what());
    return 1;
  }
  return 0;
}
