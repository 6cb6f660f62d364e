/*
 * Writes and reads formula exchange files. ExportFormularFile writes an archive of two zero words
 * and then, for each of three kinds, a count, the kind and the exportable formulas. With full
 * protection, it reverses the body in 7-byte chunks behind a 32-byte header. ImportInto undoes
 * that reversal when the header is present and reads either this layout or an older single-block
 * one. It inserts each formula by name into the list of its kind, asking or replacing on
 * duplicates. The Ptr, InsertAt and ReplaceAt overloads let one template serve owned lists and the
 * document's raw-pointer lists.
 */
#include "formula/formulaexchange.h"

#include <algorithm>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "formula/blockcipher.h"
#include "formula/formulalib.h"
#include "platform/archive.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/securerandom.h"
#include "platform/services.h"

const char* const kFormularSecretHeader = "QVB SECRET FILE1.0";
const char* const kFormularFullProtectMarker = "ZVS";

namespace {

// The size of the zero-padded header in front of a scrambled file.
constexpr size_t kHeaderSize = 32;
constexpr int kExchangeKinds = 3;
constexpr size_t kGeneratedPasswordLength = 108;


// Formulas carrying either protection mark are left out of an export.
bool Exportable(const CFormularContent& f) { return f.m_protect2.empty() && f.m_fullProtect.empty(); }

// 108 characters of 1..255 from the secure source; false when it failed.
bool GeneratedPassword(std::string& out) {
  out.clear();
  // Zero bytes are dropped, so a round may add fewer than 64. After 64 rounds the generation gives
  // up.
  int tries = 0;
  while (out.size() < kGeneratedPasswordLength) {
    uint8_t buf[64];
    if (!zv::SecureRandomBytes(buf, sizeof buf) || ++tries > 64) return false;
    for (uint8_t b : buf)
      if (b != 0 && out.size() < kGeneratedPasswordLength) out.push_back(static_cast<char>(b));
  }
  return true;
}

// List access for the owned lists and the document's raw ones.
CFormularContent* Ptr(const std::unique_ptr<CFormularContent>& f) { return f.get(); }
CFormularContent* Ptr(CFormularContent* f) { return f; }
void InsertAt(FormularList& list, FormularList::iterator at, std::unique_ptr<CFormularContent> f) {
  list.insert(at, std::move(f));
}
void InsertAt(std::vector<CFormularContent*>& list, std::vector<CFormularContent*>::iterator at,
              std::unique_ptr<CFormularContent> f) {
  // The raw list takes ownership of the released object.
  list.insert(at, f.release());
}
void ReplaceAt(FormularList::iterator at, std::unique_ptr<CFormularContent> f) { *at = std::move(f); }
void ReplaceAt(std::vector<CFormularContent*>::iterator at, std::unique_ptr<CFormularContent> f) {
  // The replaced formula is deleted here, since the raw list owns its entries.
  delete *at;
  *at = f.release();
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A chunk is reversed only when at least one byte follows it. A 15-byte body reverses bytes 0-6
// and 7-13 and keeps byte 14, while a 14-byte body reverses only bytes 0-6. The chunking depends
// on the length alone, so the same call undoes it.
void ScrambleFormularBody(std::string& body) {
  for (size_t s = 0; s + 7 < body.size(); s += 7) std::reverse(body.begin() + s, body.begin() + s + 7);
}

bool ExportFormularFile(const std::vector<std::vector<const CFormularContent*>>& lists,
                        std::string path, bool fullProtect, bool setPassword,
                        const std::string& newPassword, zv::Notices& notices, const zv::Confirm& confirmOverwrite) {
  if (lists.size() > static_cast<size_t>(kExchangeKinds)) return false;
  size_t total = 0;
  for (auto& l : lists) total += l.size();
  if (total == 0) return false;
  // Only the name after the last '/' is checked for a dot, so a dotted directory does not prevent
  // the default extension.
  if (FileNameOf(path).find('.') == std::string::npos) path += ".ts";
  if (zv::FileExists(path)) {
    if (!zv::Ask(confirmOverwrite, path + zv::Utf8ToGbk("文件已存在，要覆盖吗？"), zv::Utf8ToGbk("导出公式"))) return false;
  }
  zv::ArchiveWriter ar;
  int written = 0;
  try {
    // A first word below 1 marks the three-block layout when the file is read back.
    ar.WriteI32(0);
    ar.WriteI32(0);
    for (int j = 0; j < kExchangeKinds; ++j) {
      static const std::vector<const CFormularContent*> kNone;
      const auto& list = j < static_cast<int>(lists.size()) ? lists[static_cast<size_t>(j)] : kNone;
      int32_t count = 0;
      // The count covers only non-null exportable formulas, matching the objects written after it.
      for (auto* f : list)
        if (f && Exportable(*f)) ++count;
      ar.WriteI32(count);
      ar.WriteI32(j);
      for (auto* f : list) {
        if (!f || !Exportable(*f)) continue;
        // The options change a copy; the formula in the list stays as it is.
        CFormularContent out(*f);
        // A new password is given only to formulas that had none.
        if (setPassword && out.m_block.passwordFlag == 0) {
          out.m_block.passwordFlag = 1;
          out.m_password = newPassword;
        }
        if (fullProtect) {
          out.m_fullProtect = kFormularFullProtectMarker;
          out.m_block.passwordFlag = 1;
          if (out.m_password.empty()) {
            std::string generated;
            // A failed password generation ends the export before any file is written.
            if (!GeneratedPassword(generated)) return false;
            out.m_password += generated;
          }
        }
        out.WriteObject(ar, true);
        ++written;
      }
    }
  } catch (const zv::ArchiveError&) {
    return false;
  }
  // written is below total when formulas were left out for a protection mark or were null.
  if (static_cast<size_t>(written) < total) {
    notices.Note(zv::PI_WARNING, zv::Utf8ToGbk("部分完全加密的公式不允许导出！"));
  }
  // 一共在文件里写了 N 个公式
  notices.Note(zv::PI_INFO, zv::Utf8ToGbk("一共在文件里写了") + std::to_string(written) + zv::Utf8ToGbk("个公式"));
  std::string bytes = std::move(ar.Data());
  // The header goes in front only after the scramble, so it stays readable for the import check.
  if (written > 0 && fullProtect) {
    ScrambleFormularBody(bytes);
    std::string header(kHeaderSize, '\0');
    std::memcpy(header.data(), kFormularSecretHeader, std::strlen(kFormularSecretHeader));
    bytes.insert(0, header);
  }
  if (!zv::WriteFileAtomic(path, bytes.data(), bytes.size())) return false;
  // With nothing exportable the file is still written, but the result is false.
  return written > 0;
}

namespace {
template <class List>
bool ImportInto(const std::string& path, bool interactive, bool serverSide, List* lists, zv::Notices& notices,
                IImportFormularPrompt* askOverwrite, const FormularAddedFn& indicatorAdded, FormularGroups* groups) {
  std::string file;
  if (!lists || !zv::ReadWholeFile(path, file)) {
    if (interactive) {
      notices.Note(zv::PI_ERROR, zv::Utf8ToGbk("文件不存在或文件只读！请把文件设为可写属性！"));
    }
    return false;
  }
  std::string head = file.substr(0, std::min(file.size(), kHeaderSize));
  // A file shorter than the header is padded with zeros. The last header byte is forced to zero so
  // that strcmp stops inside it.
  head.resize(kHeaderSize, '\0');
  head[kHeaderSize - 1] = '\0';
  std::string body;
  if (std::strcmp(head.c_str(), kFormularSecretHeader) == 0) {
    body = file.size() > kHeaderSize ? file.substr(kHeaderSize) : std::string();
    ScrambleFormularBody(body);
  } else {
    body = std::move(file);
  }
  zv::ArchiveReader ar(body);
  bool ext = false;
  try {
    int32_t n = ar.ReadI32();
    int blocks = 1;
    int32_t count = n;
    // A first word of 1 or more belongs to the older layout: it is the count of a single block
    // whose kind follows. Otherwise a reserved word and the first count follow, and three blocks
    // are read, each formula in the extended form.
    if (n < 1) {
      ext = true;
      blocks = kExchangeKinds;
      (void)ar.ReadI32();  // reserved
      count = ar.ReadI32();
    }
    int mode = 0;
    for (int block = 0; block < blocks; ++block) {
      if (block > 0) count = ar.ReadI32();
      int32_t kind = ar.ReadI32();
      // The kind indexes lists, so it is checked against the three kinds before use.
      if (kind < 0 || kind >= kExchangeKinds) throw zv::ArchiveError("bad formula kind");
      if (count < 0) throw zv::ArchiveError("negative formula count");
      ar.CheckCount(static_cast<uint64_t>(count), 2);
      List& list = lists[kind];
      for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CFormularContent> f = CFormularContent::ReadObject(ar, ext);
        // A mode of 0 keeps an existing formula, and a non-zero mode replaces it. Mode becomes 1
        // at each formula read while it is 0, so without questions duplicates are replaced. An
        // interactive answer sets it, and once it is 2 or more no further questions are asked.
        if (mode == 0) mode = 1;
        if (serverSide) {
          f->m_group = zv::Utf8ToGbk("服务端特色指标");
          f->m_block.serverId = FORMULAR_SERVER_ID;
          if (f->m_block.passwordFlag == 0) f->m_block.passwordFlag = 1;
          if (f->m_password.empty()) f->m_password = FormularServerPassword();
        }
        if (groups) AddFormularGroup(&groups[kind], f->m_group);
        // The first formula whose name is not less than the new one.
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) {
          return std::strcmp(Ptr(e)->m_name.c_str(), f->m_name.c_str()) >= 0;
        });
        bool exists = at != list.end() && Ptr(*at)->m_name == f->m_name;
        if (!exists) {
          std::string name = f->m_name;
          InsertAt(list, at, std::move(f));
          if (kind == FORMULAR_INDICATOR && indicatorAdded) indicatorAdded(name);
          continue;
        }
        if (interactive && mode < 2) {
          // Without a prompt object the old formula is kept.
          int a = !askOverwrite ? IImportFormularPrompt::KEEP_OLD : askOverwrite->AskOverwrite(f->m_name + zv::Utf8ToGbk("公式已存在，是否要覆盖？"));
          mode = (a == IImportFormularPrompt::OVERWRITE || a == IImportFormularPrompt::OVERWRITE_ALL) ? a : 0;
        }
        // A duplicate that is not stored is freed when f goes out of scope.
        if (mode != 0) ReplaceAt(at, std::move(f));
      }
    }
  } catch (const zv::ArchiveError&) {
    // Formulas inserted or replaced before a read error stay in the lists.
    return false;
  }
  return true;
}
}  // namespace

bool ImportFormularFile(const std::string& path, bool interactive, bool serverSide,
                        FormularList* lists, zv::Notices& notices, IImportFormularPrompt* askOverwrite,
                        const FormularAddedFn& indicatorAdded, FormularGroups* groups) {
  return ImportInto(path, interactive, serverSide, lists, notices, askOverwrite, indicatorAdded, groups);
}

bool ImportFormularFile(const std::string& path, bool interactive, bool serverSide, CPlimoDoc* doc,
                        zv::Notices& notices, IImportFormularPrompt* askOverwrite,
                        const FormularAddedFn& indicatorAdded) {
  // Called for its effect on the document's group lists before the import adds groups to them.
  if (doc)
    for (int k = 0; k < FORMULAR_KIND_COUNT; ++k) FormularGroupsOf(doc, k);  // each with the default group
  const bool ok = ImportInto(path, interactive, serverSide, doc ? doc->m_formulaLists : nullptr, notices, askOverwrite,
                             indicatorAdded, doc ? doc->m_formulaGroups : nullptr);
  // A file damaged half-way has added or replaced what came before the damage.
  if (doc) doc->FormulasChanged();
  return ok;
}
