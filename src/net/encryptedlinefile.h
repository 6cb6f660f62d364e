#pragma once
// The client configuration "cfg\ZorvanMnE.ini": records of a 2-byte length (high byte 0xFF
// for lengths below 256) and one line enciphered by the plug-in's "EncryptNoUrl".
// SetValue replaces one key=value line before "<toolbar>" and keeps every other byte.
#include <string>
#include <utility>
#include <vector>

#include "net/cipherlib.h"
#include "platform/notice.h"

class CEncryptedLineFile {
 public:
  static constexpr size_t kMaxRecord = 999;

  CEncryptedLineFile(std::string path, const CCipherLibrary& cipher)
      : m_path(std::move(path)), m_cipher(cipher) {}

  // Loads the file for reading and resets the read position; false when it cannot be read.
  bool Open();
  // The next record deciphered (cut to 999 bytes); start and end are the offsets of its first
  // and last byte. False at the end of the file, at a record longer than 999 bytes or one cut
  // short by the end, and when "DecryptNoUrl" is unbound.
  bool ReadLine(std::string& line, long* start = nullptr, long* end = nullptr);

  bool SetValue(const std::string& key, const std::string& value);

  // Writes the lines as a new file (through a temporary); false, with a reason, when the
  // cipher cannot encipher or a line enciphers to more than 999 bytes.
  bool WriteLines(const std::vector<std::string>& lines, std::string* error = nullptr);

  // The 2-byte header and the bytes of one record.
  static std::string Record(const std::string& enciphered);
  static std::string DefaultPath();  // <root>/cfg/ZorvanMnE.ini

 private:
  std::string m_path;
  const CCipherLibrary& m_cipher;
  std::string m_bytes;
  size_t m_pos = 0;
};

// Blanks (space, tab, CR, LF) removed at both ends.
std::string TrimBlanks(const std::string& text);

// What the terminal takes from the client configuration before the "<toolbar>" line (the
// key part). Values longer than their field are cut to the field's size minus one.
struct ClientConfig {
  int edition = 2;                 // "version" (WebEndpoints::edition)
  std::string server;              // "server"
  std::string bakServer;           // "bakserver"
  std::string infoServer;          // "infoserver"
  std::string bakInfoServer;       // "bakinfoserver"
  std::vector<std::pair<std::string, std::string>> keys;  // every key=value line, in order
  std::vector<std::string> sectionLines;  // "<toolbar>" and what follows, trimmed
  std::string Get(const std::string& key, const std::string& def = {}) const;
};
// False when the file cannot be opened (the caller shows "缺少配置信息，请联系客服处理。").
// An unbound "DecryptNoUrl" reads as an empty file: every key keeps its default.
bool ReadClientConfig(const std::string& path, const CCipherLibrary& cipher, ClientConfig& out);
// The frame's reading at start-up: the file at its place read through the cipher. A missing
// file, plug-in or "DecryptNoUrl" gives false with the notice "缺少配置信息，请联系客服处理。"
// (title "提示") for the caller to show: the terminal cannot run on an unread configuration.
bool LoadClientConfig(const CCipherLibrary& cipher, ClientConfig& out, zv::Notices& notices);
// Stores server bases the user accepted (offered by RT_SERVER_ADDRESS) under "server",
// "bakserver", "infoserver" and "bakinfoserver"; an empty text keeps the stored value.
// Returns how many keys were written.
int StoreServerBases(const CCipherLibrary& cipher, const std::string& server, const std::string& bakServer,
                     const std::string& infoServer, const std::string& bakInfoServer);
