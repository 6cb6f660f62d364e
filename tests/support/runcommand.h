#pragma once
// Runs a shell command and returns what it wrote on its standard output (and, when asked, its
// exit code; -1 when it did not exit normally).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace zvtest {

inline std::string RunCommand(const std::string& command, int* exitCode = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace zvtest
