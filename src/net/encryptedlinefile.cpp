/*
 * Reads and writes a file of length-prefixed, enciphered lines and builds the client configuration
 * from it. Open loads the whole file into m_bytes, and ReadLine then walks it record by record
 * from m_pos, so Open must come first. SetValue finds a key's record by its offsets and splices a
 * new record between the untouched bytes around it; WriteLines builds a whole new file.
 * ReadClientConfig turns lines into key=value pairs and the section lines from "<toolbar>" on.
 * StoreServerBases writes accepted server addresses back one key at a time.
 */
#include "net/encryptedlinefile.h"

#include <cstdlib>

#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"

std::string CEncryptedLineFile::DefaultPath() { return zv::StorePath("cfg\\ZorvanMnE.ini"); }

bool CEncryptedLineFile::Open() {
  m_pos = 0;
  return zv::ReadWholeFile(m_path, m_bytes);
}

bool CEncryptedLineFile::ReadLine(std::string& line, long* start, long* end) {
  line.clear();
  if (start) *start = static_cast<long>(m_pos);
  // The size test comes first, so m_bytes.size() - 2 cannot wrap below zero.
  if (m_bytes.size() < 2 || m_pos > m_bytes.size() - 2) return false;
  unsigned high = static_cast<unsigned char>(m_bytes[m_pos]);
  unsigned low = static_cast<unsigned char>(m_bytes[m_pos + 1]);
  // A high byte of 0xFF stands for 0. For example, FF 2A gives 42 and 01 2C gives 300.
  size_t length = (high == 0xFF ? 0u : high) * 256u + low;
  // A record over 999 bytes or one cut short by the end of the file ends reading. m_pos stays at
  // the record, so later calls fail the same way.
  if (length > kMaxRecord || m_bytes.size() - m_pos - 2 < length) return false;
  if (length > 0) {
    if (!m_cipher.DecryptNoUrl(m_bytes.substr(m_pos + 2, length), line)) return false;
    // An empty record yields an empty line and still advances past its 2-byte header.
    if (line.size() > kMaxRecord) line.resize(kMaxRecord);
  }
  m_pos += length + 2;
  // end is the offset of the record's last byte. For example, a 42-byte record at 10 leaves m_pos
  // at 54 and end at 53.
  if (end) *end = static_cast<long>(m_pos) - 1;
  return true;
}

std::string CEncryptedLineFile::Record(const std::string& enciphered) {
  size_t n = enciphered.size();
  std::string out;
  // For 300 bytes the header is 01 2C. kMaxRecord keeps the high byte at 3 or below, so 0xFF never
  // stands for a real high byte.
  out += static_cast<char>(n < 256 ? 0xFF : n / 256);
  out += static_cast<char>(n % 256);
  return out + enciphered;
}

bool CEncryptedLineFile::SetValue(const std::string& key, const std::string& value) {
  // The key must be found by deciphering and the new line enciphered, so both directions are
  // needed. Open reloads the file each time.
  if (!m_cipher.CanEncrypt() || !m_cipher.CanDecrypt() || !Open()) return false;
  std::string line;
  long start = 0, end = 0;
  while (ReadLine(line, &start, &end)) {
    std::string t = TrimBlanks(line);
    // Only lines before "<toolbar>" can change. A key that is absent there is not added, and false
    // is returned.
    if (t == "<toolbar>") return false;
    size_t eq = t.find('=');
    // The key must be exactly the trimmed text before the first '=', so "server" matches neither
    // "bakserver=" nor "servers=".
    if (eq == std::string::npos || t.compare(0, eq, key) != 0 || eq != key.size()) continue;
    std::string enciphered;
    if (!m_cipher.EncryptNoUrl(key + "=" + value, enciphered) || enciphered.size() > kMaxRecord ||
        enciphered.find('\0') != std::string::npos)
      return false;
    // The new record replaces bytes start..end, and every byte before and after is kept as it was.
    std::string out = m_bytes.substr(0, static_cast<size_t>(start)) + Record(enciphered) +
                      m_bytes.substr(static_cast<size_t>(end) + 1);
    return zv::WriteFileAtomic(m_path, out.data(), out.size());
  }
  return false;
}

bool CEncryptedLineFile::WriteLines(const std::vector<std::string>& lines, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // WriteLines stops at the first bad line with nothing written.
  if (!m_cipher.CanEncrypt()) return fail("the cipher plug-in or its EncryptNoUrl is missing");
  std::string out;
  for (const std::string& l : lines) {
    if (l.find('\0') != std::string::npos) return fail("a line holds a NUL byte");
    std::string enciphered;
    m_cipher.EncryptNoUrl(l, enciphered);
    if (enciphered.size() > kMaxRecord) return fail("a line enciphers to more than 999 bytes");
    out += Record(enciphered);
  }
  // A folder is created only for a path holding '/'.
  size_t slash = m_path.rfind('/');
  if (slash != std::string::npos && !zv::MakeDirs(m_path.substr(0, slash)))
    return fail("cannot create the folder of " + m_path);
  if (!zv::WriteFileAtomic(m_path, out.data(), out.size())) return fail("cannot write " + m_path);
  return true;
}

std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t b = text.find_first_not_of(blanks);
  // A text made only of blanks gives an empty string.
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(blanks);
  return text.substr(b, e - b + 1);
}

std::string ClientConfig::Get(const std::string& key, const std::string& def) const {
  // The search starts from the last line, so a repeated key gives its latest value, and def when
  // the key is absent.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    if (it->first == key) return it->second;
  return def;
}

bool ReadClientConfig(const std::string& path, const CCipherLibrary& cipher, ClientConfig& out) {
  // out is reset first, so a failed read leaves only defaults.
  out = ClientConfig{};
  CEncryptedLineFile file(path, cipher);
  if (!file.Open()) return false;
  std::string line;
  bool inSections = false;
  while (file.ReadLine(line)) {
    std::string t = TrimBlanks(line);
    // From "<toolbar>" on, trimmed lines are collected as sections, and the first empty line after
    // it ends the whole read.
    if (!inSections && t == "<toolbar>") inSections = true;
    if (inSections) {
      if (t.empty()) break;
      out.sectionLines.push_back(t);
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    // The split is at the first '=' with no trimming around it, so "server = x" gives the key
    // "server ".
    out.keys.emplace_back(t.substr(0, eq), t.substr(eq + 1));
  }
  // Later lines of a key win, as each line overwrote the value it named.
  auto take = [&](const char* key, std::string& slot, size_t field) {
    for (const auto& kv : out.keys)
      if (kv.first == key) slot = kv.second.substr(0, zv::GbkPrefixLength(kv.second, field - 1));
  };
  take("server", out.server, 1024);
  take("bakserver", out.bakServer, 1024);
  take("infoserver", out.infoServer, 1024);
  take("bakinfoserver", out.bakInfoServer, 1024);
  for (const auto& kv : out.keys)
    if (kv.first == "version") out.edition = std::atoi(kv.second.c_str());
  return true;
}

bool LoadClientConfig(const CCipherLibrary& cipher, ClientConfig& out, zv::Notices& notices) {
  // A cipher that cannot decipher is not tried, and falls to the notice like an unreadable file.
  if (cipher.CanDecrypt() && ReadClientConfig(CEncryptedLineFile::DefaultPath(), cipher, out)) return true;
  out = ClientConfig{};
  // 缺少配置信息，请联系客服处理。 / 提示
  notices.Add(zv::PI_INFO, zv::Utf8ToGbk("缺少配置信息，请联系客服处理。"), zv::Utf8ToGbk("提示"));
  return false;
}

int StoreServerBases(const CCipherLibrary& cipher, const std::string& server, const std::string& bakServer,
                     const std::string& infoServer, const std::string& bakInfoServer) {
  CEncryptedLineFile file(CEncryptedLineFile::DefaultPath(), cipher);
  const std::pair<const char*, const std::string*> keys[] = {
      {"server", &server}, {"bakserver", &bakServer}, {"infoserver", &infoServer}, {"bakinfoserver", &bakInfoServer}};
  int written = 0;
  // Each non-empty value is a separate SetValue that reloads and rewrites the file. A key missing
  // from the file is not written and not counted.
  for (const auto& [key, value] : keys)
    if (!value->empty() && file.SetValue(key, *value)) ++written;
  return written;
}
