#pragma once
// The ten user formula columns of the quote board (ids 9000..9009). The records live in the
// document's report layout; this object only finds and releases them.
#include <string_view>

#include "datastore/records.h"

class CPlimoDoc;

class CCustomColumnTable {
 public:
  explicit CCustomColumnTable(CPlimoDoc* doc) : m_pDoc(doc) {}
  virtual ~CCustomColumnTable() = default;

  // Id of the first free record (slot order) with the record; -1 when all ten are in use
  // (out left unchanged).
  int FindFreeSlot(CustomColumnRecord*& out);
  // 1 with the record of that id (in use or not), else 0 with null.
  int FindById(int id, CustomColumnRecord*& out);
  // 1 with the first record whose formula name equals name exactly, else 0 with null.
  int FindByName(std::string_view name, CustomColumnRecord*& out);
  void Release(int id);
  void ReleaseAll();

 private:
  CustomColumnRecord* Records();
  CPlimoDoc* m_pDoc;
};

// The column's condition: its first 106 bytes go into the record, and come back into a
// zeroed item.
void SetColumnCondition(CustomColumnRecord& r, const ConditionItem& item);
ConditionItem GetColumnCondition(const CustomColumnRecord& r);
// Line name cut to 11 bytes (at a character boundary), NUL-terminated; the in-use word is
// never touched.
void SetColumnLineName(CustomColumnRecord& r, std::string_view name);
