/*
 * Keeps indicator templates in the settings profile and turns them into and out of one fixed-size
 * exchange block. Each call that touches the settings loads the whole file, changes it and saves
 * it, so nothing is held between calls; DeleteTemplate does two such cycles, sections first, then
 * names. Name entries 0 and 1 are tab labels, so the template at Name position i keeps its formula
 * list in section Template_<i-1>. SaveTemplateAs, RenameTemplate, DeleteTemplate and SwapTemplates
 * all follow that mapping. The exchange block holds the Name list, up to 100 formula lists and the
 * 32-bit id, and is inverted byte by byte on disk.
 */
#include "formula/indicatortemplates.h"

#include <cstdint>
#include <cstring>

#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// Bytes of each field of the exchange block: 26264 = 260 for the Name list + 100 sections × 260 +
// 4 for the id. Field i (0 the Name list, 1 and up the sections) starts at byte 260 × i.
constexpr size_t kFieldSize = 260;

std::string SectionOf(int id) { return "Template_" + std::to_string(id); }

// Reads the file afresh on each call; a change lasts only when SaveSettings follows on the same
// object.
zv::ProfileFile LoadSettings() {
  zv::ProfileFile p;
  p.Load(TemplateSettingsPath());
  return p;
}

// The settings file's folder is made first: a new data root has no "plugin" folder yet.
bool SaveSettings(const zv::ProfileFile& p) {
  const std::string& path = p.Path();
  // Only '/' is searched for; with none, no folder is made and the save is tried as it is.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
  return p.Save();
}

// A value as the 3000-byte read buffer holds it.
std::string Read(const zv::ProfileFile& p, const std::string& section, const std::string& key) {
  std::string v = p.GetString(section, key);
  // A cut here can fall in the middle of a list entry or of a double-byte character.
  if (v.size() > 2999) v.resize(2999);
  return v;
}

// Bytes 0x00..0x1F, which include tab, CR and LF. The cast keeps GBK bytes (0x80 and up) from
// reading as negative.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// A field of a file made to be exchanged: cut at its first control byte, so that a line break
// cannot add keys or sections of its own to the settings.
std::string Field(const std::string& block, size_t offset) {
  const char* p = block.data() + offset;
  // strnlen stops at the field's first zero or after 260 bytes, so a field filled to its end never
  // reads into the next one.
  std::string f(p, strnlen(p, kFieldSize));
  for (size_t i = 0; i < f.size(); ++i)
    if (IsControl(f[i])) {
      f.resize(i);
      break;
    }
  return f;
}

void PutField(std::string& block, size_t offset, const std::string& value) {
  // At most 259 bytes go into the zeroed 260-byte field, so its last byte stays 0 and Field finds
  // the end; longer values are cut.
  const size_t n = value.size() < kTemplateListMax ? value.size() : kTemplateListMax;
  std::memcpy(&block[offset], value.data(), n);
}

}  // namespace

std::string TemplateSettingsPath() { return zv::StorePath("plugin\\Skin.ini"); }

std::vector<std::string> SplitTemplateList(const std::string& list) {
  std::vector<std::string> out;
  size_t i = 0;
  // The loop runs while i <= size so that the text after the last comma is read, and stepping past
  // each comma ends it. Example: "a,,b," gives a and b, "" gives nothing, and a 31st entry and all
  // after it are dropped.
  while (i <= list.size() && out.size() < size_t(kTemplateMaxNames)) {
    size_t comma = list.find(',', i);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(i, comma - i);
    if (!name.empty()) {
      // An entry that is too long is cut to 29 bytes, not dropped.
      if (name.size() > kTemplateNameMax) name.resize(kTemplateNameMax);
      out.push_back(name);
    }
    i = comma + 1;
  }
  return out;
}

// Joins without any check; SaveTemplateAs and RenameTemplate test the joined length against 259
// bytes before writing.
std::string JoinTemplateList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
  return out;
}

std::vector<std::string> ReadTemplateNames() { return SplitTemplateList(Read(LoadSettings(), "Template", "Name")); }

// Writes list as given, with no length or name check.
void WriteTemplateNames(const std::string& list) {
  zv::ProfileFile p = LoadSettings();
  p.WriteString("Template", "Name", list);
  SaveSettings(p);
}

// 0 when the key is missing.
int ReadTemplateId() { return LoadSettings().GetInt("Template", "Template_ID", 0); }

void WriteTemplateId(int id) {
  zv::ProfileFile p = LoadSettings();
  p.WriteString("Template", "Template_ID", std::to_string(id));
  SaveSettings(p);
}

// Counts entries after splitting, so empty entries are left out and the result is at most 30.
int ReadTemplateFormularCount(int id) { return int(ReadTemplateFormulars(id).size()); }

std::vector<std::string> ReadTemplateFormulars(int id) {
  return SplitTemplateList(Read(LoadSettings(), SectionOf(id), "Formula"));
}

// id is a section number, one less than the template's Name position.
void WriteTemplateFormulars(int id, const std::string& list) {
  zv::ProfileFile p = LoadSettings();
  p.WriteString(SectionOf(id), "Formula", list);
  SaveSettings(p);
}

void DeleteTemplateSection(int id) {
  zv::ProfileFile p = LoadSettings();
  // Copies each later section down one place until the first section with an empty Formula, then
  // deletes the last section, which is now a copy. Example: sections 1..3 and id 2: n=3 copies 3
  // into 2, n=4 is empty, and section 3 is deleted. With no later section, id itself is deleted at
  // n=id+1.
  for (int n = id + 1;; ++n) {
    const std::string v = Read(p, SectionOf(n), "Formula");
    if (v.empty()) {
      p.DeleteSection(SectionOf(n - 1));
      break;
    }
    p.WriteString(SectionOf(n - 1), "Formula", v);
  }
  SaveSettings(p);
}

void SwapTemplates(int a, int b) {
  zv::ProfileFile p = LoadSettings();
  std::vector<std::string> names = SplitTemplateList(Read(p, "Template", "Name"));
  // a and b are 0-based template positions: Name entry a+2 and section a+1. A position out of
  // range changes nothing, and a == b writes the same values back.
  if (a < 0 || b < 0 || size_t(a + 2) >= names.size() || size_t(b + 2) >= names.size()) return;
  std::swap(names[size_t(a + 2)], names[size_t(b + 2)]);
  p.WriteString("Template", "Name", JoinTemplateList(names));
  const std::string fa = Read(p, SectionOf(a + 1), "Formula");
  const std::string fb = Read(p, SectionOf(b + 1), "Formula");
  p.WriteString(SectionOf(a + 1), "Formula", fb);
  p.WriteString(SectionOf(b + 1), "Formula", fa);
  SaveSettings(p);
}

bool IsValidTemplateName(const std::string& name) {
  if (name.empty() || name.find(',') != std::string::npos || name.size() > kTemplateNameMax) return false;
  for (char c : name)
    if (IsControl(c)) return false;
  return true;
}

TemplateEditStatus SaveTemplateAs(const std::string& name, const std::string& formulas) {
  // Empty is told apart from Invalid before the full name check.
  if (name.empty()) return TemplateEditStatus::Empty;
  if (!IsValidTemplateName(name)) return TemplateEditStatus::Invalid;
  zv::ProfileFile p = LoadSettings();
  std::vector<std::string> names = SplitTemplateList(Read(p, "Template", "Name"));
  // Duplicates are searched among all entries, the two tab labels included.
  for (const auto& n : names)
    if (n == name) return TemplateEditStatus::Exists;
  // The two mode-tab labels come with the settings file; a file without them gets ours.
  const std::string labels[] = {zv::Utf8ToGbk("模板"), zv::Utf8ToGbk("指标")};
  while (names.size() < 2) names.push_back(labels[names.size()]);
  // n is the new name's Name position, so its formulas go to section n-1. With two labels and one
  // template (3 names), the new one is position 3, section Template_2.
  const int n = int(names.size());
  names.push_back(name);
  const std::string list = JoinTemplateList(names);
  // Checked after appending: a 31st name or a list over 259 bytes returns Invalid with nothing
  // written, the just-added labels included.
  if (names.size() > size_t(kTemplateMaxNames) || list.size() > kTemplateListMax)
    return TemplateEditStatus::Invalid;
  p.WriteString("Template", "Name", list);
  // The formula list is cut to 259 bytes, the most an exchange field carries; unlike the Name
  // list, it is not refused.
  std::string f = formulas.size() > kTemplateListMax ? formulas.substr(0, kTemplateListMax) : formulas;
  p.WriteString(SectionOf(n - 1), "Formula", f);
  SaveSettings(p);
  return TemplateEditStatus::Done;
}

TemplateEditStatus RenameTemplate(const std::string& oldName, const std::string& newName) {
  // The new name is checked before the file is loaded; an empty one reports Empty.
  if (!IsValidTemplateName(newName)) return newName.empty() ? TemplateEditStatus::Empty : TemplateEditStatus::Invalid;
  zv::ProfileFile p = LoadSettings();
  std::vector<std::string> names = SplitTemplateList(Read(p, "Template", "Name"));
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == newName && names[i] != oldName) return TemplateEditStatus::Exists;
  // Only template positions (2 and up) are searched, so a tab label is never renamed here. The
  // section stays, because the position does not change.
  for (size_t i = 2; i < names.size(); ++i) {
    if (names[i] == oldName) {
      names[i] = newName;
      const std::string list = JoinTemplateList(names);
      // A list that would pass 259 bytes returns Invalid with nothing saved.
      if (list.size() > kTemplateListMax) return TemplateEditStatus::Invalid;
      p.WriteString("Template", "Name", list);
      SaveSettings(p);
      return TemplateEditStatus::Done;
    }
  }
  return TemplateEditStatus::NotFound;
}

TemplateEditStatus DeleteTemplate(const std::string& name) {
  std::vector<std::string> names = ReadTemplateNames();
  for (size_t i = 2; i < names.size(); ++i) {
    if (names[i] == name) {
      // Name position i maps to section i-1. The sections are shifted in their own load and save
      // before the Name list is rewritten.
      DeleteTemplateSection(int(i) - 1);
      names.erase(names.begin() + long(i));
      WriteTemplateNames(JoinTemplateList(names));
      return TemplateEditStatus::Done;
    }
  }
  return TemplateEditStatus::NotFound;
}

std::string MakeTemplateBlock() {
  std::string block(kTemplateFileSize, '\0');
  zv::ProfileFile p = LoadSettings();
  PutField(block, 0, Read(p, "Template", "Name"));
  // Field i+1 gets section Template_<i+1>, stopping at the first empty section; unused fields stay
  // zero.
  for (int i = 0; i < kTemplateMaxSections; ++i) {
    const std::string f = Read(p, SectionOf(i + 1), "Formula");
    if (f.empty()) break;
    PutField(block, kFieldSize + kFieldSize * size_t(i), f);
  }
  const int32_t id = p.GetInt("Template", "Template_ID", 0);
  const uint32_t u = uint32_t(id);
  // The id is stored little-endian in the last 4 bytes: id 258 gives bytes 02 01 00 00. A negative
  // id goes through its uint32 bit pattern.
  for (int b = 0; b < 4; ++b) block[kTemplateFileSize - 4 + size_t(b)] = char((u >> (8 * b)) & 0xFF);
  return block;
}

std::string InvertTemplateBytes(std::string bytes) {
  // Each byte becomes its complement. Applying this twice gives the bytes back, so export and
  // import share it.
  for (char& c : bytes) c = char(~static_cast<unsigned char>(c));
  return bytes;
}

TemplateFileStatus ExportTemplateFile(const std::string& path) {
  const std::string bytes = InvertTemplateBytes(MakeTemplateBlock());
  return zv::WriteFileAtomic(path, bytes.data(), bytes.size()) ? TemplateFileStatus::Ok
                                                                : TemplateFileStatus::Unwritable;
}

TemplateFileStatus ImportTemplateBytes(const std::string& fileBytes) {
  // Only the first 26264 bytes are used; a longer file is accepted and the rest is ignored.
  if (fileBytes.size() < kTemplateFileSize) return TemplateFileStatus::Short;
  const std::string block = InvertTemplateBytes(fileBytes.substr(0, kTemplateFileSize));
  zv::ProfileFile p = LoadSettings();
  p.WriteString("Template", "Name", Field(block, 0));
  uint32_t u = 0;
  // Rebuilds the id little-endian and passes it back through int32, the reverse of
  // MakeTemplateBlock.
  for (int b = 0; b < 4; ++b) u |= uint32_t(static_cast<unsigned char>(block[kTemplateFileSize - 4 + size_t(b)])) << (8 * b);
  p.WriteString("Template", "Template_ID", std::to_string(int32_t(u)));
  // Sections stop at the first empty field; settings sections after those imported are left as
  // they were.
  for (int i = 0; i < kTemplateMaxSections; ++i) {
    const std::string f = Field(block, kFieldSize + kFieldSize * size_t(i));
    if (f.empty()) break;
    p.WriteString(SectionOf(i + 1), "Formula", f);
  }
  // All changes so far are in memory; the status is Ok only when the save succeeds.
  return SaveSettings(p) ? TemplateFileStatus::Ok : TemplateFileStatus::Unwritable;
}

TemplateFileStatus ImportTemplateFile(const std::string& path) {
  std::string bytes;
  // A read failure returns Unreadable with the settings untouched.
  if (!zv::ReadWholeFile(path, bytes)) return TemplateFileStatus::Unreadable;
  return ImportTemplateBytes(bytes);
}
