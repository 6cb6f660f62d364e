#pragma once
// Private profile files ("cfg\system.ini", "plugin\Skin.ini") with the semantics the terminal
// expects of them: [sections] and key=value lines, names matched without regard to ASCII case,
// blanks around names and values ignored, a missing file or key gives the default. Values are
// GBK bytes; lines the writer does not touch keep their bytes, so a load and save round-trips.
#include <string>
#include <vector>

namespace zv {

class ProfileFile {
 public:
  ProfileFile() = default;
  explicit ProfileFile(std::string path) { Load(std::move(path)); }

  // A missing file is an empty profile (false returned, the path kept for Save).
  bool Load(std::string path);
  bool Save() const;  // written through a temporary file; creates the folder's file
  const std::string& Path() const { return m_path; }

  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& def = {}) const;
  // Windows rules: leading blanks, optional sign, decimal digits, stop at the first other
  // character; no digits gives 0; no key gives def.
  int GetInt(const std::string& section, const std::string& key, int def = 0) const;
  bool HasKey(const std::string& section, const std::string& key) const;

  // false, and nothing written, when a name or the value holds CR, LF or NUL: one write makes
  // one line, never a line of another key or section.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  void DeleteSection(const std::string& section);

  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

  // The file's bytes as Save would write them.
  std::string Text() const;
  void SetText(const std::string& text);

 private:
  struct Line {
    std::string raw;      // the bytes of the line without its end
    std::string eol;      // "\r\n", "\n" or "" for the last line
  };
  int FindSection(const std::string& section) const;           // index of the [section] line
  int FindKey(int sectionLine, const std::string& key) const;  // index of the key line
  int SectionEnd(int sectionLine) const;                       // first line of the next section
  std::string m_path;
  std::vector<Line> m_lines;
  std::string m_newline = "\r\n";
};

// Writes into `into` every key of `from` that `into` lacks (its own values stay, new sections go
// at the end); returns the number of keys added. Shipped settings reach a file a user already has.
int AddMissingKeys(ProfileFile& into, const ProfileFile& from);
// The same into the file at `path`, which is the user's: only a missing file is created; a link
// is written through, replacing the file it names beside itself; the file keeps its mode. Anything
// but a regular file this user may read and write is refused and left as it is (-1, the reason
// in *why). Returns the keys written.
int AddMissingKeysToFile(const std::string& path, const ProfileFile& from, std::string* why = nullptr);

// One-shot forms for callers that read or write a single value.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& path);
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path);

}  // namespace zv
