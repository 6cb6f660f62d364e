#pragma once
// Starts zorvan-testserver on 127.0.0.1 with a free port, reads the port it prints, talks to
// its control channel, and ends it when the test ends. Every wait is bounded.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zvtest {

class TestServer {
 public:
  explicit TestServer(std::vector<std::string> args = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    args.insert(args.begin(), {ZORVAN_BINARY_DIR "/tools/testserver/zorvan-testserver", "--quote-port", "0"});
    std::vector<char*> argv;  // built before the fork: the child only calls exec
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
    // A server that writes a demo root first (F10 texts) needs long under the sanitizers on two
    // loaded cores; the lines come as soon as it is ready, so the bound costs nothing.
    std::string line = ReadLine(60000);
    if (line.rfind("quote-port=", 0) == 0) m_port = std::atoi(line.c_str() + 11);
    // Every further role asked for ("--download-port 0", ...) prints "ROLE-port=N" in turn.
    for (size_t i = 3; i < args.size(); ++i) {
      if (args[i].size() < 8 || args[i].rfind("--", 0) != 0 || args[i].compare(args[i].size() - 5, 5, "-port") != 0)
        continue;
      line = ReadLine(60000);
      const size_t eq = line.find("-port=");
      if (eq != std::string::npos) m_roles[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 6);
    }
  }

  ~TestServer() {
    if (m_in >= 0) ::close(m_in);
    if (m_out >= 0) ::close(m_out);
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      for (int i = 0; i < 200; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
        ::usleep(10000);
      }
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return m_port; }
  int WebPort() const { return Port("web"); }  // with "--web-port 0" among the arguments
  // The port of another role ("download"), 0 when it was not started.
  int Port(const std::string& role) const {
    auto it = m_roles.find(role);
    return it == m_roles.end() ? 0 : it->second;
  }
  bool Running() const { return m_port > 0; }

  // Sends one control line and returns the server's answer ("" on time-out).
  std::string Command(const std::string& line) {
    std::string l = line + "\n";
    if (::write(m_in, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return {};
    return ReadLine(20000);
  }

 private:
  std::string ReadLine(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t nl = m_buf.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_buf.substr(0, nl);
        m_buf.erase(0, nl + 1);
        return line;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return {};
      pollfd p{m_out, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) return {};
      char b[256];
      ssize_t n = ::read(m_out, b, sizeof b);
      if (n <= 0) return {};
      m_buf.append(b, static_cast<size_t>(n));
    }
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  int m_port = 0;
  std::map<std::string, int> m_roles;
  std::string m_buf;
};

}  // namespace zvtest
