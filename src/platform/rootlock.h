#pragma once
// One writer per data root. A writer (the terminal, a writing command of zorvan-tool) holds an
// exclusive flock on "<root>/zorvan.lock" for as long as it may write; the kernel drops it when
// the holder's process ends in any way, a kill -9 included, so no lock outlives its holder. The
// file's existence means nothing: it stays when its holder ends and is never removed (a removed
// file would let two writers lock two different files of one name). While held it names its
// holder ("PID NAME") for the message of whoever is refused.
#include <string>

namespace zv {

class RootLock {
 public:
  enum class Outcome {
    kTaken,  // this object holds the root now
    kHeld,   // another holder has it; HolderName and HolderPid say who, when it said
    kError,  // the lock file cannot be opened or locked; Error says why
  };

  RootLock() = default;
  ~RootLock() { Release(); }
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;

  // Takes the current data root's lock without waiting; name is what a refused writer is told
  // ("zorvan", "zorvan-tool data cleanup"). The root folder is made when it is missing. The
  // descriptor is closed on exec, so a program the holder starts never keeps the root locked.
  Outcome TryTake(const std::string& name);
  // Whether another process holds the current data root, looked at without waiting and without
  // making or writing anything (a missing file: nobody). When it does, HolderName and HolderPid
  // say who. The look is a shared lock let go at once: a writer that tries the root in that very
  // instant is refused as if the root were held.
  bool Probe();
  // Lets go; the file stays, emptied.
  void Release();
  bool Held() const { return m_fd >= 0; }

  // After kHeld: what the holder wrote of itself; empty and 0 when it wrote nothing (yet).
  const std::string& HolderName() const { return m_holderName; }
  int HolderPid() const { return m_holderPid; }
  // After kError.
  const std::string& Error() const { return m_error; }

  static std::string Path();  // "<root>/zorvan.lock"

 private:
  void ReadHolder(int fd);

  int m_fd = -1;
  std::string m_holderName;
  int m_holderPid = 0;
  std::string m_error;
};

// A process that only reads the data root (a reading command of zorvan-tool) says so before it
// opens anything. It takes no lock, so a writer may be saving in the root meanwhile: such a
// process moves, replaces and removes nothing there. SetDamagedFileAside then leaves a damaged
// file where it is (the store refuses, the caller keeps what it read) and no formula library is
// saved. Writers never set it.
void SetReadsRootOnly(bool on);
bool ReadsRootOnly();

}  // namespace zv
