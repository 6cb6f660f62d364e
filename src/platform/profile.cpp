/*
 * Keeps a profile file as its lines and their original line ends, so any line not written stays
 * byte-for-byte the same. Lookups scan the lines on each call: FindSection finds the first
 * matching header, SectionEnd finds the next header, and FindKey searches between the two. Writers
 * edit the line list in place; Text joins the lines back together and Save writes that text
 * atomically. AddMissingKeysToFile applies AddMissingKeys to a user's file and refuses anything
 * except a regular file that this user may read and write.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"

namespace zv {
namespace {
// Only spaces and tabs are trimmed; a CR left inside a line stays part of it.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x < 0x80 && y < 0x80) {
      // Only ASCII letters are folded. Bytes of 0x80 and above must match exactly, so GBK names
      // are compared byte for byte.
      if (std::tolower(x) != std::tolower(y)) return false;
    } else if (x != y) {
      return false;
    }
  }
  return true;
}
// "[name]" -> name; false for any other line.
bool SectionName(const std::string& raw, std::string& name) {
  std::string t = Trim(raw);
  // Text after the closing bracket is ignored: "[Main] ; note" gives "Main".
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}
bool KeyOf(const std::string& raw, std::string& key, std::string& value) {
  std::string t = Trim(raw);
  if (t.empty() || t[0] == ';') return false;
  // The key is everything before the first '=', so "a=b=c" gives key "a" and value "b=c". Lines
  // with no '=' or starting with ';' are not keys.
  size_t eq = raw.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(raw.substr(0, eq));
  value = Trim(raw.substr(eq + 1));
  return true;
}
}  // namespace

bool ProfileFile::Load(std::string path) {
  // The path is stored before reading, so a missing file still leaves a path that Save can write
  // to.
  m_path = std::move(path);
  m_lines.clear();
  std::string text;
  if (!ReadWholeFile(m_path, text)) return false;
  SetText(text);
  return true;
}

void ProfileFile::SetText(const std::string& text) {
  m_lines.clear();
  size_t pos = 0;
  bool sawLf = false, sawCrLf = false;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.raw = text.substr(pos);
      pos = text.size();
    } else {
      size_t end = nl;
      // A CR is removed only when it comes directly before the LF; a lone CR stays in raw.
      if (end > pos && text[end - 1] == '\r') {
        --end;
        line.eol = "\r\n";
        sawCrLf = true;
      } else {
        line.eol = "\n";
        sawLf = true;
      }
      line.raw = text.substr(pos, end - pos);
      pos = nl + 1;
    }
    m_lines.push_back(std::move(line));
  }
  // "\n" is used for new lines only when every line end seen was a bare LF. Mixed files, or files
  // with no line end, get "\r\n".
  m_newline = (sawLf && !sawCrLf) ? "\n" : "\r\n";
}

std::string ProfileFile::Text() const {
  std::string out;
  // Each line is followed by its own end, so text loaded by SetText is returned unchanged until a
  // writer touches it.
  for (const Line& l : m_lines) out += l.raw + l.eol;
  return out;
}

bool ProfileFile::Save() const {
  if (m_path.empty()) return false;
  std::string text = Text();
  return WriteFileAtomic(m_path, text.data(), text.size());
}

int ProfileFile::FindSection(const std::string& section) const {
  std::string name;
  for (size_t i = 0; i < m_lines.size(); ++i)
    if (SectionName(m_lines[i].raw, name) && EqualNoCase(name, section)) return static_cast<int>(i);
  return -1;
}

int ProfileFile::SectionEnd(int sectionLine) const {
  std::string name;
  for (size_t i = static_cast<size_t>(sectionLine) + 1; i < m_lines.size(); ++i)
    if (SectionName(m_lines[i].raw, name)) return static_cast<int>(i);
  return static_cast<int>(m_lines.size());
}

int ProfileFile::FindKey(int sectionLine, const std::string& key) const {
  if (sectionLine < 0) return -1;
  int end = SectionEnd(sectionLine);
  std::string k, v;
  for (int i = sectionLine + 1; i < end; ++i)
    if (KeyOf(m_lines[static_cast<size_t>(i)].raw, k, v) && EqualNoCase(k, key)) return i;
  return -1;
}

std::string ProfileFile::GetString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  // A missing section gives -1, and FindKey turns -1 into -1 again, so both a missing section and
  // a missing key return def.
  int k = FindKey(FindSection(section), key);
  if (k < 0) return def;
  std::string name, value;
  KeyOf(m_lines[static_cast<size_t>(k)].raw, name, value);
  // A value wholly in matching quotes loses them, as the Windows reader does.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

bool ProfileFile::HasKey(const std::string& section, const std::string& key) const {
  return FindKey(FindSection(section), key) >= 0;
}

int ProfileFile::GetInt(const std::string& section, const std::string& key, int def) const {
  // Checked first so that a key present with an empty value gives 0, while only a missing key
  // gives def.
  if (!HasKey(section, key)) return def;
  std::string v = GetString(section, key);
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool neg = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  long long n = 0;
  // "0x1F" reads as 31; hex stops at the first non-hex character, so "0x" alone gives 0.
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    for (i += 2; i < v.size() && std::isxdigit(static_cast<unsigned char>(v[i])); ++i) {
      int d = std::isdigit(static_cast<unsigned char>(v[i])) ? v[i] - '0' : (std::tolower(v[i]) - 'a' + 10);
      // Masked to 32 bits at each step, so long inputs wrap instead of overflowing.
      n = (n * 16 + d) & 0xFFFFFFFFLL;
    }
  } else {
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = (n * 10 + (v[i] - '0')) & 0xFFFFFFFFLL;
  }
  // Negated as unsigned: "-2147483648" must not negate INT_MIN.
  auto u = static_cast<uint32_t>(n);
  // "-5" gives 0u - 5, which is -5; "4294967295" wraps to -1; "-2147483648" stays INT_MIN.
  return static_cast<int>(neg ? 0u - u : u);
}

bool ProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  for (const std::string* part : {&section, &key, &value})
    if (part->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  int s = FindSection(section);
  if (s < 0) {
    // Gives a last line that lacked a line end one, so the new header starts on a line of its own.
    if (!m_lines.empty() && m_lines.back().eol.empty()) m_lines.back().eol = m_newline;
    m_lines.push_back({"[" + section + "]", m_newline});
    m_lines.push_back({key + "=" + value, m_newline});
    return true;
  }
  int k = FindKey(s, key);
  if (k >= 0) {
    // The whole line is rewritten as "key=value"; the old spacing, quotes and any text after the
    // value are lost.
    m_lines[static_cast<size_t>(k)].raw = key + "=" + value;
    return true;
  }
  // After the section's last non-blank line.
  int end = SectionEnd(s);
  int at = end;
  while (at - 1 > s && Trim(m_lines[static_cast<size_t>(at - 1)].raw).empty()) --at;
  if (at > 0 && m_lines[static_cast<size_t>(at - 1)].eol.empty()) m_lines[static_cast<size_t>(at - 1)].eol = m_newline;
  m_lines.insert(m_lines.begin() + at, Line{key + "=" + value, m_newline});
  return true;
}

void ProfileFile::DeleteSection(const std::string& section) {
  int s = FindSection(section);
  if (s < 0) return;
  // Removes the header and everything up to the next header, for the first matching section only.
  m_lines.erase(m_lines.begin() + s, m_lines.begin() + SectionEnd(s));
}

std::vector<std::string> ProfileFile::Sections() const {
  std::vector<std::string> out;
  std::string name;
  for (const Line& l : m_lines)
    if (SectionName(l.raw, name)) out.push_back(name);
  return out;
}

std::vector<std::string> ProfileFile::Keys(const std::string& section) const {
  std::vector<std::string> out;
  int s = FindSection(section);
  if (s < 0) return out;
  int end = SectionEnd(s);
  std::string k, v;
  for (int i = s + 1; i < end; ++i)
    if (KeyOf(m_lines[static_cast<size_t>(i)].raw, k, v)) out.push_back(k);
  return out;
}

int AddMissingKeys(ProfileFile& into, const ProfileFile& from) {
  int added = 0;
  for (const std::string& section : from.Sections())
    for (const std::string& key : from.Keys(section))
      if (!into.HasKey(section, key) && into.WriteString(section, key, from.GetString(section, key))) ++added;
  return added;
}

namespace {

bool ReadOpenFile(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// Replaces the regular file `path` by `text` through a temporary beside it, with the old file's
// mode and, where allowed, its owner.
bool ReplaceKeepingMode(const std::string& path, const std::string& text, const struct stat& old) {
  std::string tmp = path + ".XXXXXX";
  // mkstemp gives a unique name beside the file, so the rename stays on the same file system.
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  // The permission bits, including setuid, setgid and sticky, are copied before any data is
  // written.
  bool ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  // Giving the file back to its owner is attempted only when the owner differs; a refusal is
  // ignored and the write goes on.
  if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) (void)::fchown(fd, old.st_uid, old.st_gid);
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename puts it under the user's name.
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

int AddMissingKeysToFile(const std::string& path, const ProfileFile& from, std::string* why) {
  auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return -1;
  };
  struct stat st {};
  // lstat examines a link itself rather than the file it names, so the link case below can be
  // seen.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return refuse(std::strerror(errno));
    ProfileFile into;
    const int added = AddMissingKeys(into, from);
    const std::string text = into.Text();
    // A missing file is created only when there is something to add; otherwise it stays missing
    // and 0 is returned.
    if (added > 0 && !WriteFileAtomic(path, text.data(), text.size())) return refuse("cannot be written");
    return added;
  }
  std::string target = path;
  if (S_ISLNK(st.st_mode)) {
    // The link may be shared: the file it names changes, the link stays.
    char real[PATH_MAX];
    // realpath resolves every link in the chain; the rename later replaces the final file, beside
    // it in its own folder.
    if (!::realpath(path.c_str(), real))
      return refuse(std::string("a link that leads nowhere: ") + std::strerror(errno));
    target = real;
  }
  // Non-blocking: a FIFO must be refused, not waited on.
  const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(std::strerror(errno));
  std::string text;
  // The type and mode are taken from the open descriptor, so st now describes the target, not the
  // link.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool read = regular && ReadOpenFile(fd, text);
  ::close(fd);
  if (!regular) return refuse("not a regular file");
  if (!read) return refuse("cannot be read");
  // Root may write anything: the mode alone says the user made the file read-only.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
    return refuse("read-only");
  ProfileFile into;
  into.SetText(text);
  const int added = AddMissingKeys(into, from);
  // The replacement keeps the mode just read from the target.
  if (added > 0 && !ReplaceKeepingMode(target, into.Text(), st)) return refuse("cannot be written");
  return added;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& path) {
  // The whole file is read again on every call.
  return ProfileFile(path).GetString(section, key, def);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path) {
  ProfileFile f(path);
  // Reads the file, changes one line and writes the whole file back; a missing file is created by
  // Save.
  return f.WriteString(section, key, value) && f.Save();
}

}  // namespace zv
