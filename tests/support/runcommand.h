#pragma once
// Runs a shell command and returns what it wrote on its standard output (and, when asked, its
// exit code; -1 when it did not exit normally). RunTool runs this build's zorvan-tool and keeps
// its standard error apart, for the refusals it must explain there.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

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

#ifdef ZORVAN_BINARY_DIR
struct ToolRun {
  std::string out, err;
  int rc = -1;
};

// ARGS are shell words after the program name.
inline ToolRun RunTool(const std::string& args) {
  ToolRun r;
  char errPath[] = "/tmp/zvtool-err-XXXXXX";
  const int fd = ::mkstemp(errPath);
  if (fd < 0) return r;
  ::close(fd);
  r.out = RunCommand(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool " + args + " 2>" + errPath, &r.rc);
  if (FILE* f = std::fopen(errPath, "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.err.append(buf, n);
    std::fclose(f);
  }
  ::unlink(errPath);
  return r;
}

// What RunTool wrote on its standard output, its exit code into *exitCode when asked.
inline std::string RunToolOutput(const std::string& args, int* exitCode = nullptr) {
  ToolRun r = RunTool(args);
  if (exitCode) *exitCode = r.rc;
  return std::move(r.out);
}
#endif

}  // namespace zvtest
