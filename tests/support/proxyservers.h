/*
 * Runs a proxy binary in a forked child and reports whether it listens and on which port. The
 * constructor finds the binary, then makes up to three tries: it picks a free loopback port,
 * builds the arguments or writes a configuration, spawns the child and polls by connecting. A
 * failed try is stopped before the next one. Installed, Running and Why let a test decide to skip,
 * and the destructor stops the process group.
 */
#pragma once
// Real proxy servers for the tests: microsocks (SOCKS5, optionally with user and password),
// danted (SOCKS4, SOCKS4A, SOCKS5) and tinyproxy (HTTP CONNECT, optionally with Basic
// authentication), each started on 127.0.0.1 at a free port with a configuration written into
// its own temporary folder, and ended with its whole process group. Every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

namespace zvtest {

enum class ProxyKind { Microsocks, Dante, Tinyproxy };

class ProxyServer {
 public:
  // user empty: no authentication.
  ProxyServer(ProxyKind kind, const std::string& user = "", const std::string& password = "") {
    // The names are indexed by the enum value, so their order must match ProxyKind.
    const char* names[] = {"microsocks", "danted", "tinyproxy"};
    m_binary = Find(names[static_cast<int>(kind)]);
    // With no binary, m_port stays 0, so Running is false and Why explains the reason.
    if (m_binary.empty()) {
      m_why = std::string(names[static_cast<int>(kind)]) + " is not installed (scripts/deps installs it)";
      return;
    }
    // FreePort closes its socket before the server binds, so another process may take the port in
    // between; a retry picks a new one.
    for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt) {
      const int port = FreePort();
      if (port <= 0) continue;
      std::vector<std::string> args = Arguments(kind, port, user, password);
      if (Spawn(args) && WaitListening(port)) {
        m_port = port;
      } else {
        // Kills a server that started but never accepted a connection. If the child already
        // exited, m_pid is -1 and nothing happens.
        Stop();
      }
    }
    // out.txt holds only the last try's output, because the child opens it with "w".
    if (m_port == 0) m_why = "the proxy did not start (see " + m_dir.path() + "/out.txt)";
  }
  ~ProxyServer() { Stop(); }
  ProxyServer(const ProxyServer&) = delete;
  ProxyServer& operator=(const ProxyServer&) = delete;

  bool Installed() const { return !m_binary.empty(); }
  bool Running() const { return m_port > 0; }
  int Port() const { return m_port; }
  const std::string& Why() const { return m_why; }

 private:
  // Only these fixed directories are searched, in order, and the first executable match wins.
  static std::string Find(const std::string& name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin", "/sbin", "/bin"}) {
      std::string p = std::string(dir) + "/" + name;
      if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
  }

  // Binding to port 0 on loopback lets the kernel choose a port, and getsockname reads it back.
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    return port;
  }

  // Any configuration file is rewritten on each try, carrying that try's port.
  std::vector<std::string> Arguments(ProxyKind kind, int port, const std::string& user, const std::string& password) {
    const std::string p = std::to_string(port);
    switch (kind) {
      case ProxyKind::Microsocks: {
        std::vector<std::string> a = {m_binary, "-i", "127.0.0.1", "-p", p};
        if (!user.empty()) a.insert(a.end(), {"-u", user, "-P", password});
        return a;
      }
      case ProxyKind::Dante: {
        const std::string conf = m_dir.file("danted.conf");
        std::ofstream f(conf);
        f << "logoutput: stderr\n"
          << "internal: 127.0.0.1 port = " << p << "\n"
          << "external: 127.0.0.1\n"
          << "clientmethod: none\n"
          << "socksmethod: none\n";
        // As root it must be told whom to run as; as anyone else it stays that user.
        if (::geteuid() == 0) f << "user.privileged: root\nuser.unprivileged: nobody\n";
        f << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
          << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n";
        return {m_binary, "-f", conf, "-N", "1", "-p", m_dir.file("danted.pid")};
      }
      case ProxyKind::Tinyproxy: {
        const std::string conf = m_dir.file("tinyproxy.conf");
        std::ofstream f(conf);
        f << "Port " << p << "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nMaxClients 20\n"
          << "LogLevel Critical\nPidFile \"" << m_dir.file("tinyproxy.pid") << "\"\n";
        // Without a user, no BasicAuth line is written and clients connect unauthenticated.
        if (!user.empty()) f << "BasicAuth " << user << " " << password << "\n";
        return {m_binary, "-d", "-c", conf};
      }
    }
    return {};
  }

  bool Spawn(std::vector<std::string>& args) {
    std::vector<char*> argv;  // built before the fork: the child only calls exec
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = m_dir.file("out.txt");
    // Both parent and child call setpgid, so the group exists whichever of them runs first.
    m_pid = ::fork();
    if (m_pid < 0) return false;
    // The child sends stdout and stderr to out.txt. If execv fails it exits with 127, which
    // WaitListening sees as an exit.
    if (m_pid == 0) {
      ::setpgid(0, 0);  // the server's children end with it
      FILE* f = std::fopen(out.c_str(), "w");
      if (f) {
        ::dup2(fileno(f), STDOUT_FILENO);
        ::dup2(fileno(f), STDERR_FILENO);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::setpgid(m_pid, m_pid);
    return true;
  }

  // Polls every 20 ms for up to 15 s. A child that exits is reaped and m_pid is set to -1, so Stop
  // later does nothing.
  bool WaitListening(int port) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
      }
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port));
      const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(fd);
      if (ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Sends SIGTERM to the whole group and waits up to 300 × 10 ms, or 3 s, for the leader. SIGKILL
  // then goes to the group in every case, followed by a blocking wait if the leader had not ended.
  void Stop() {
    if (m_pid <= 0) return;
    const pid_t group = m_pid;
    ::kill(-group, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
      ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever of the group is left (a server's workers) goes too.
    ::kill(-group, SIGKILL);
    if (!ended) ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  // Members are destroyed after the destructor body runs, so the folder outlives Stop.
  TempDir m_dir;
  std::string m_binary;
  std::string m_why;
  // -1 means there is no child to stop.
  pid_t m_pid = -1;
  // 0 means not running; a positive value is the listening port.
  int m_port = 0;
};

}  // namespace zvtest
