/*
 * Reads, writes and tracks the formula library files and the per-kind group lists. A load goes
 * through ReadFormularLibrary and appends the formulas to a list; the document form first loads
 * into owned formulas and then moves them into the document's raw-pointer lists. A save goes
 * through SaveLibrary, which writes WriteLibrary's bytes. Loads and saves share g_unkeptLibraries:
 * a load adds a damaged file that could not be set aside, and a save refuses any path in that set.
 * So a load must come before a save for a damaged file to be protected.
 */
#include "formula/formulalib.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "datastore/document/plimodoc.h"
#include "formula/systemformulas.h"
#include "platform/archive.h"
#include "platform/damagedfile.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/rootlock.h"
#include "platform/services.h"

namespace {

bool ValidKind(int kind) { return kind >= 0 && kind < FORMULAR_KIND_COUNT; }

// Names in this table are dropped on load, so a save after that load leaves them out of the file.
const std::string kExcludedNames[] = {
    zv::Utf8ToGbk("看短做长"), zv::Utf8ToGbk("散户捉庄"), zv::Utf8ToGbk("跟庄顺庄"),
    zv::Utf8ToGbk("涨跌周期"), zv::Utf8ToGbk("主力控盘"), zv::Utf8ToGbk("抄底逃顶"),
};

// These overloads let one template serve both the owned-pointer list and the raw-pointer list.
CFormularContent* Ptr(const std::unique_ptr<CFormularContent>& f) { return f.get(); }
CFormularContent* Ptr(CFormularContent* f) { return f; }

template <class List>
std::string WriteLibrary(const List& list) {
  // The reserve only sets capacity; the archive still grows as needed.
  zv::ArchiveWriter ar;
  ar.Data().reserve(list.size() * 768);
  // The count uses the same test as the write loop below, so the count in the header always
  // matches the records that follow it. Null entries and server formulas are left out of both.
  int32_t count = 0;
  for (auto& e : list)
    if (Ptr(e) && Ptr(e)->m_block.serverId != FORMULAR_SERVER_ID) ++count;
  // The -1 marks the extended layout; ReadFormularLibrary treats any other first value as a bare
  // count.
  ar.WriteI32(-1);
  ar.WriteI32(count);
  for (auto& e : list)
    if (Ptr(e) && Ptr(e)->m_block.serverId != FORMULAR_SERVER_ID) Ptr(e)->WriteObject(ar, true);
  return std::move(ar.Data());
}

// Damaged libraries that could not be kept aside: a save would destroy what was not read.
std::mutex g_unkeptMutex;
// Holds full paths exactly as given to LoadFormularLibrary, so a save must use the same spelling
// of the path to be blocked.
std::set<std::string> g_unkeptLibraries;

}  // namespace

FormularGroups* FormularGroupsOf(CPlimoDoc* doc, int kind) {
  if (!doc || !ValidKind(kind)) return nullptr;
  FormularGroups& groups = doc->m_formulaGroups[kind];
  // A document whose groups of this kind are empty gets the default group first, so a caller never
  // sees an empty list.
  if (groups.empty()) groups.push_back(FormularDefaultGroup());
  return &groups;
}

void AddFormularGroup(FormularGroups* groups, const std::string& group) {
  if (group.empty() || !groups) return;
  if (std::find(groups->begin(), groups->end(), group) != groups->end()) return;
  // The new name goes before the first name that is greater by strcmp, which keeps the list
  // sorted. For example, adding "b" to {"a","c"} stops at "c" and gives {"a","b","c"}. When no
  // name is greater, the iterator is end() and the name is appended.
  auto it = std::find_if(groups->begin(), groups->end(),
                         [&](const std::string& g) { return std::strcmp(g.c_str(), group.c_str()) > 0; });
  groups->insert(it, group);
}

void RemoveFormularGroup(FormularGroups* groups, const std::string& group) {
  if (group.empty() || !groups) return;
  auto it = std::find(groups->begin(), groups->end(), group);
  if (it != groups->end()) groups->erase(it);
}

const char* FormularLibraryName(int kind) {
  if (kind == FORMULAR_CONDITION) return "cfg\\scr.dat";
  if (kind == FORMULAR_KLINEMODE) return "cfg\\klinegrp.dat";
  return "cfg\\index.dat";
}

int FormularLibraryKind(int kind) {
  return (kind == FORMULAR_CONDITION || kind == FORMULAR_KLINEMODE) ? kind : FORMULAR_INDICATOR;
}

bool IsExcludedFormularName(const std::string& name) {
  if (name.empty()) return true;
  for (const std::string& n : kExcludedNames)
    if (name == n) return true;
  return false;
}

FormularLoadResult ReadFormularLibrary(std::string_view bytes, FormularList& list, FormularGroups* groups) {
  zv::ArchiveReader ar(bytes);
  bool ext = false;
  int32_t count;
  try {
    int32_t first = ar.ReadI32();
    if (first == -1) {
      ext = true;
      count = ar.ReadI32();
    } else {
      count = first;
    }
  } catch (const zv::ArchiveError&) {
    return FORMULAR_LOAD_DAMAGED;
  }
  // Groups are reset only after the header has been read, so a file too short to hold a header
  // leaves the caller's groups untouched.
  if (groups) *groups = {FormularDefaultGroup()};
  try {
    if (count < 0) throw zv::ArchiveError("negative formula count");
    ar.CheckCount(static_cast<uint64_t>(count), 2);
    for (int32_t i = 0; i < count; ++i) {
      auto f = CFormularContent::ReadObject(ar, ext);
      // An excluded formula is skipped before its group is added, so a group used only by excluded
      // names never appears.
      if (IsExcludedFormularName(f->m_name)) continue;
      AddFormularGroup(groups, f->m_group);
      list.push_back(std::move(f));
    }
  } catch (const zv::ArchiveError&) {
    return FORMULAR_LOAD_DAMAGED;
  }
  return FORMULAR_LOAD_OK;
}

std::string WriteFormularLibrary(const FormularList& list) { return WriteLibrary(list); }

std::string WriteFormularLibrary(const std::vector<CFormularContent*>& list) { return WriteLibrary(list); }

FormularLoadResult LoadFormularLibrary(const std::string& path, FormularList& list, FormularGroups* groups) {
  std::string bytes;
  // Nothing is read into the list or groups on this path.
  if (!zv::ReadWholeFile(path, bytes)) return FORMULAR_LOAD_MISSING;
  FormularLoadResult r = ReadFormularLibrary(bytes, list, groups);
  if (r == FORMULAR_LOAD_DAMAGED) {
    // The next save writes only what could be read: the damaged original goes aside first, and
    // while it cannot (or this process only reads the root), no save may replace it.
    const size_t slash = path.rfind('/');
    const std::string what = slash == std::string::npos ? path : path.substr(slash + 1);
    const bool kept = !zv::SetDamagedFileAside(path, what).empty();
    std::lock_guard<std::mutex> lock(g_unkeptMutex);
    // A later load that does manage to set the file aside removes the block that an earlier
    // failure placed on saves.
    if (kept)
      g_unkeptLibraries.erase(path);
    else
      g_unkeptLibraries.insert(path);
  }
  return r;
}

namespace {
template <class List>
bool SaveLibrary(const std::string& path, const List& list, zv::Notices* notices) {
  // This check runs before the damaged-file check, so a process that only reads the root never
  // writes, even for files that are not damaged.
  if (zv::ReadsRootOnly()) {
    // A writer beside this reader may have just saved its own library there.
    if (notices) notices->Note(zv::PI_ERROR, path + ": only read here, so not saved");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(g_unkeptMutex);
    if (g_unkeptLibraries.count(path)) {
      const std::string text = path + ": damaged and not kept aside, so not replaced";
      if (notices) notices->Note(zv::PI_ERROR, text);
      zv::WriteLog(text);
      return false;
    }
  }
  bool ok = false;
  try {
    std::string bytes = WriteFormularLibrary(list);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
    // Any failure here, or an ArchiveError from a text too long for the archive, leaves the old
    // file in place and only produces a notice and a log line.
    ok = zv::WriteFileAtomic(path, bytes.data(), bytes.size());
  } catch (const zv::ArchiveError&) {
    ok = false;
  }
  if (!ok) {
    const std::string text = zv::Utf8ToGbk("保存公式库失败：") + path;
    if (notices) notices->Note(zv::PI_ERROR, text);
    zv::WriteLog(text);
  }
  return ok;
}
}  // namespace

bool SaveFormularLibrary(const std::string& path, FormularList& list, zv::Notices* notices) {
  return SaveLibrary(path, list, notices);
}

bool SerializeFormularLibrary(FormularList* lists, int kind, bool load, zv::Notices* notices, FormularGroups* groups) {
  if (!lists) return false;
  int fileKind = FormularLibraryKind(kind);
  std::string path = zv::StorePath(FormularLibraryName(kind));
  FormularList& list = lists[fileKind];
  if (!load) return SaveFormularLibrary(path, list, notices);
  FormularLoadResult r = LoadFormularLibrary(path, list, groups);
  // Checking FileExists as well means an existing file that could not be read is not replaced by
  // the system formulas. Only a truly absent file counts as a new data root.
  if (r == FORMULAR_LOAD_MISSING && !zv::FileExists(path)) {
    if (groups) *groups = {FormularDefaultGroup()};
    AppendSystemFormulas(fileKind, list);
    for (auto& f : list) AddFormularGroup(groups, f->m_group);
  }
  // A missing file still counts as success; only damage returns false.
  return r != FORMULAR_LOAD_DAMAGED;
}

bool SerializeFormularLibrary(CPlimoDoc* doc, int kind, bool load, zv::Notices* notices) {
  if (!doc) return false;
  int fileKind = FormularLibraryKind(kind);
  auto& target = doc->m_formulaLists[fileKind];
  if (!load) return SaveLibrary(zv::StorePath(FormularLibraryName(kind)), target, notices);
  // Loaded into owned formulas first, then handed to the document's list.
  FormularList lists[FORMULAR_KIND_COUNT];
  // FormularGroupsOf gives the document's groups of this kind, so the load fills them directly.
  // Notices are not passed on for a load.
  bool ok = SerializeFormularLibrary(lists, kind, true, nullptr, FormularGroupsOf(doc, kind));
  // The formulas are appended, not swapped in. Ownership passes to the document's list, which
  // ClearFormularLists later deletes. Formulas read before any damage are still handed over.
  for (auto& f : lists[fileKind]) target.push_back(f.release());
  doc->FormulasChanged();
  return ok;
}

void ClearFormularLists(CPlimoDoc* doc) {
  if (!doc) return;
  for (auto& list : doc->m_formulaLists) {
    for (CFormularContent* f : list) delete f;
    list.clear();
  }
  doc->FormulasChanged();
}

CFormularContent* FindFormula(const CPlimoDoc* doc, int kind, const std::string& name) {
  if (!doc || kind < 0 || kind >= FORMULAR_KIND_COUNT) return nullptr;
  // This is a linear scan; when two formulas share a name, the first one in the list wins.
  for (CFormularContent* f : doc->m_formulaLists[kind])
    if (f && f->m_name == name) return f;
  return nullptr;
}

namespace {
class CDocumentFormulas : public IDocumentFormulas {
 public:
  bool LoadLibrary(CPlimoDoc& doc, int kind) override { return SerializeFormularLibrary(&doc, kind, true); }
  void ClearLists(CPlimoDoc& doc) override { ClearFormularLists(&doc); }
  std::string NameOf(const CFormularContent* formula) override { return formula ? formula->m_name : std::string(); }
};
}  // namespace

IDocumentFormulas& LibraryDocumentFormulas() {
  // A single shared adapter exists for the whole process; it has no state of its own.
  static CDocumentFormulas formulas;
  return formulas;
}
