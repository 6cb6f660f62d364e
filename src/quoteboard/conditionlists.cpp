/*
 * Writes the condition-result lists' files and keeps the document's blocks in step with them.
 * SaveConditionResult checks the name, writes the list file, and for a new name splices one entry
 * into the index before adding the block; if the index write fails, the list file is put back.
 * DeleteConditionList rewrites the index, and RemoveFromConditionList rewrites one list's file.
 * The document changes only after its write succeeds, and a failed write is shown and logged.
 */
#include "quoteboard/conditionlists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datastore/files/conditionblock.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "quoteboard/reportpage.h"

namespace {

void Tell(const char* utf8) { zv::Prompt().Ask(zv::Utf8ToGbk(utf8), zv::Utf8ToGbk("警告"), zv::PB_OK, zv::PI_WARNING); }

void TellWriteFailure(const std::string& path) {
  const std::string text = zv::Utf8ToGbk("条件选股文件不能写入: ") + path;
  zv::Prompt().Ask(text, zv::Utf8ToGbk("警告"), zv::PB_OK, zv::PI_ERROR);
  CPlimoDoc::WriteLog(text);
}

// The block directory is made first, so a first save on an empty store can succeed; the failure is
// reported here, so callers just return.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  zv::MakeDirs(zv::StorePath("data\\block\\"));
  if (zv::WriteFileAtomic(path, bytes.data(), bytes.size())) return true;
  TellWriteFailure(path);
  return false;
}

// Puts back a list file as it was before a failed save: its old bytes, or no file.
void RestoreFile(const std::string& path, bool existed, const std::string& old) {
  if (existed)
    zv::WriteFileAtomic(path, old.data(), old.size());
  else
    std::remove(path.c_str());
}

std::vector<ConditionBlockItem> ItemsOf(const std::vector<StockListItem>& list) {
  std::vector<ConditionBlockItem> items;
  items.reserve(list.size());
  for (const StockListItem& s : list) {
    ConditionBlockItem it{};
    // At most sizeof code − 2 bytes are copied, so the zeroed item keeps its terminator. strnlen
    // stops at the field's end when the source has no terminator.
    std::memcpy(it.code, s.code, std::min(sizeof it.code - 2, strnlen(s.code, sizeof s.code)));
    it.kind = s.kind;
    items.push_back(it);
  }
  return items;
}

std::vector<std::string> NamesOf(const CPlimoDoc& doc) {
  std::vector<std::string> names;
  for (const CConditionBlock* b : doc.m_conditionBlocks) names.push_back(b->m_strName);
  return names;
}

}  // namespace

CConditionBlock* FindConditionBlock(CPlimoDoc& doc, const std::string& gbkName) {
  for (CConditionBlock* b : doc.m_conditionBlocks)
    if (b->m_strName == gbkName) return b;
  return nullptr;
}

ConditionSaveResult SaveConditionResult(CPlimoDoc& doc, const std::vector<StockListItem>& list, std::string name,
                                        const std::function<bool(std::string&)>& askName) {
  // The asker is used only when no name was given; it must return true and leave a non-empty name,
  // or nothing is written.
  if (name.empty() && !(askName && askName(name) && !name.empty())) return ConditionSaveResult::Cancelled;
  // The index keeps 12 bytes: the file is named by the same cut name, so the two always agree.
  name = CutConditionName(name);
  if (name == ConditionIndexName() || IsConditionIndexFileName(name)) {
    Tell("条件选股为系统采用专用名字！请选择其它名字！");
    return ConditionSaveResult::ReservedName;
  }
  if (!IsSafeListName(name)) {
    Tell("条件选股名字不能含有路径字符或控制字符！");
    return ConditionSaveResult::BadName;
  }
  CConditionBlock* existing = FindConditionBlock(doc, name);
  // Replacing an existing name never counts against the limit, so with 80 lists an existing name
  // can still be saved.
  if (!existing && doc.m_conditionBlocks.size() >= kMaxConditionLists) {
    Tell("系统提供最大条件选股数为80，请删除不用条件选股后再增加！");
    return ConditionSaveResult::TooMany;
  }

  std::vector<ConditionBlockItem> items = ItemsOf(list);
  const std::string listPath = ConditionListPath(name);
  std::string oldList;
  // The old bytes are read before the write so a failed index write can restore them; if there was
  // no file, it is removed instead.
  const bool listExisted = zv::ReadWholeFile(listPath, oldList);
  if (!WriteBytes(listPath, ConditionListBytes(items))) return ConditionSaveResult::WriteFailed;
  if (existing) {
    existing->m_items = std::move(items);
    return ConditionSaveResult::Replaced;
  }

  // A new name: the index gains one entry; the bytes it already holds (its tag included) stay.
  const std::string indexPath = ConditionIndexPath();
  std::string index;
  // A missing index, or one shorter than its 8-byte header, is rebuilt as an empty one.
  if (!zv::ReadWholeFile(indexPath, index) || index.size() < 8) index = ConditionIndexBytes({});
  int32_t count = 0;
  std::memcpy(&count, index.data() + 4, 4);
  if (count < 0) count = 0;
  // Entries are 14 bytes after the 8-byte header; the new one goes after the last counted entry,
  // clamped to the file size. For example, count 3 gives 8 + 42 = 50, and any bytes past that stay
  // after the new entry.
  const size_t at = std::min(index.size(), 8 + 14 * static_cast<size_t>(count));
  // The entry comes from the same encoder with its header cut off, so it has the file's exact
  // layout.
  const std::string entry = ConditionIndexBytes({name}).substr(8);
  index.insert(at, entry);
  const int32_t newCount = count + 1;
  std::memcpy(index.data() + 4, &newCount, 4);
  if (!WriteBytes(indexPath, index)) {
    RestoreFile(listPath, listExisted, oldList);
    return ConditionSaveResult::WriteFailed;
  }
  auto* block = new CConditionBlock(name);
  block->m_items = std::move(items);
  doc.m_conditionBlocks.push_back(block);
  return ConditionSaveResult::Saved;
}

bool DeleteConditionList(CPlimoDoc& doc, const std::string& gbkName) {
  auto& blocks = doc.m_conditionBlocks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i]->m_strName != gbkName) continue;
    // The names are rebuilt from memory in their order, minus this one, so the written index
    // matches the blocks after the erase.
    std::vector<std::string> names = NamesOf(doc);
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    if (!WriteBytes(ConditionIndexPath(), ConditionIndexBytes(names))) return false;
    delete blocks[i];
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

bool RemoveFromConditionList(CPlimoDoc& doc, const std::string& gbkName, const char* code) {
  CConditionBlock* block = FindConditionBlock(doc, gbkName);
  if (!block || IsConditionIndexFileName(gbkName)) return false;  // never written over the index
  for (size_t j = 0; j < block->m_items.size(); ++j) {
    if (std::strncmp(block->m_items[j].code, code, sizeof block->m_items[j].code) != 0) continue;
    // The change is made on a copy, so the block keeps its stocks if the write fails.
    std::vector<ConditionBlockItem> rest = block->m_items;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j));
    if (!WriteBytes(ConditionListPath(gbkName), ConditionListBytes(rest))) return false;
    block->m_items = std::move(rest);
    return true;
  }
  return false;
}
