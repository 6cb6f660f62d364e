#include "net/cipherlib.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/trustedfile.h"

namespace {

using Fn = const char* (*)(const char*);

Fn Bind(void* handle, const char* name) {
  if (!handle) return nullptr;
  return reinterpret_cast<Fn>(::dlsym(handle, name));
}

// The plug-in answers in a buffer of its own that its next call overwrites: one call at a time,
// in the whole process, and the answer copied before the next.
std::mutex g_callMutex;

bool Call(Fn fn, const std::string& in, std::string& out) {
  out.clear();
  if (!fn) return false;
  std::lock_guard lock(g_callMutex);
  const char* r = fn(in.c_str());
  if (r) out = r;
  return true;
}

// The library runs inside the terminal: one that another user could have put there or changed is
// not loaded.
void* OpenTrusted(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;  // no plug-in: nothing to tell
  std::string why;
  void* handle = zv::OpenTrustedLibrary(path, RTLD_NOW | RTLD_LOCAL, &why);
  if (!handle) zv::WriteLog("cipher plug-in not loaded (" + why + "): " + path);
  return handle;
}

}  // namespace

std::string CCipherLibrary::DefaultPath() { return zv::StorePath("plugin\\libEncrypt.so"); }

CCipherLibrary::CCipherLibrary(const std::string& path) {
  m_handle = OpenTrusted(path.empty() ? DefaultPath() : path);
  m_encrypt = Bind(m_handle, "EncryptNoUrl");
  m_decrypt = Bind(m_handle, "DecryptNoUrl");
}

CCipherLibrary::~CCipherLibrary() {
  if (m_handle) ::dlclose(m_handle);
}

bool CCipherLibrary::EncryptNoUrl(const std::string& plain, std::string& out) const {
  return Call(m_encrypt, plain, out);
}

bool CCipherLibrary::DecryptNoUrl(const std::string& enciphered, std::string& out) const {
  return Call(m_decrypt, enciphered, out);
}

bool EncryptByPlugin(const std::string& token, std::string& out) {
  // The handle is kept once a load succeeded, for as long as the data root stays the same.
  static std::mutex mutex;
  static void* handle = nullptr;
  static std::string loadedFrom;
  std::lock_guard lock(mutex);
  const std::string path = CCipherLibrary::DefaultPath();
  if (handle && loadedFrom != path) {
    ::dlclose(handle);
    handle = nullptr;
  }
  if (!handle) {
    handle = OpenTrusted(path);
    loadedFrom = path;
  }
  return Call(Bind(handle, "Encrypt"), token, out);
}

int32_t GetMachineId(uint8_t out[8]) {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) eax = edx = 0;
#endif
  (void)ebx;
  (void)ecx;
  std::memcpy(out, &edx, 4);
  std::memcpy(out + 4, &eax, 4);
  return 8;
}
