#pragma once
// The cipher plug-in "<root>/plugin/libEncrypt.so", bound by name: "EncryptNoUrl" and
// "DecryptNoUrl" for the client configuration's lines, "Encrypt" for the information-page
// token. A missing library or name leaves that function unbound; nothing fails harder.
#include <cstdint>
#include <string>

class CCipherLibrary {
 public:
  // Loads the library at path (StorePath("plugin\\libEncrypt.so") when empty) and binds both
  // line functions. The library stays loaded for the object's life.
  explicit CCipherLibrary(const std::string& path = {});
  ~CCipherLibrary();
  CCipherLibrary(const CCipherLibrary&) = delete;
  CCipherLibrary& operator=(const CCipherLibrary&) = delete;

  bool Loaded() const { return m_handle != nullptr; }
  bool CanEncrypt() const { return m_encrypt != nullptr; }
  bool CanDecrypt() const { return m_decrypt != nullptr; }

  // False when the function is unbound. The plug-in's text is copied at once.
  bool EncryptNoUrl(const std::string& plain, std::string& out) const;
  bool DecryptNoUrl(const std::string& enciphered, std::string& out) const;

  static std::string DefaultPath();

 private:
  using Fn = const char* (*)(const char*);
  void* m_handle = nullptr;
  Fn m_encrypt = nullptr;
  Fn m_decrypt = nullptr;
};

// The token enciphered by the plug-in's "Encrypt", or "" with false when the library or the
// name is missing (loading is retried at the next call until it succeeds).
bool EncryptByPlugin(const std::string& token, std::string& out);

// Processor identification leaf 1: EDX (feature flags) then EAX (signature), little-endian.
// Fills 8 bytes and returns 8; where the instruction does not exist the bytes are zero.
int32_t GetMachineId(uint8_t out[8]);
