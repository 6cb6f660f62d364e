/*
 * Finds and releases the user formula-column records kept in the document's report layout,
 * scanning all CUSTOM_COLUMN_COUNT slots in order on each call; with no document every lookup
 * fails and releases do nothing. Releasing only clears a record's in-use field, so the record
 * keeps its id and FindFreeSlot can hand it out again. The free functions copy a condition or a
 * line name into or out of a record.
 */
#include "datastore/quotes/customcolumn.h"

#include <cstring>

#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"

CustomColumnRecord* CCustomColumnTable::Records() {
  return m_pDoc ? m_pDoc->m_sysCfg.reportLayout.customColumns : nullptr;
}

int CCustomColumnTable::FindFreeSlot(CustomColumnRecord*& out) {
  CustomColumnRecord* r = Records();
  if (!r) return -1;
  for (int k = 0; k < CUSTOM_COLUMN_COUNT; ++k)
    if (r[k].inUse == 0) {
      out = &r[k];
      // Returns the record's own id, not its slot index.
      return r[k].id;
    }
  return -1;
}

int CCustomColumnTable::FindById(int id, CustomColumnRecord*& out) {
  out = nullptr;
  CustomColumnRecord* r = Records();
  if (!r) return 0;
  for (int k = 0; k < CUSTOM_COLUMN_COUNT; ++k)
    if (r[k].id == id) {
      out = &r[k];
      return 1;
    }
  return 0;
}

int CCustomColumnTable::FindByName(std::string_view name, CustomColumnRecord*& out) {
  out = nullptr;
  CustomColumnRecord* r = Records();
  if (!r) return 0;
  for (int k = 0; k < CUSTOM_COLUMN_COUNT; ++k)
    if (zv::FieldString(r[k].formulaName, sizeof r[k].formulaName) == name) {
      out = &r[k];
      return 1;
    }
  return 0;
}

void CCustomColumnTable::Release(int id) {
  CustomColumnRecord* r = Records();
  if (!r) return;
  for (int k = 0; k < CUSTOM_COLUMN_COUNT; ++k)
    if (r[k].id == id) r[k].inUse = 0;
}

void CCustomColumnTable::ReleaseAll() {
  CustomColumnRecord* r = Records();
  if (!r) return;
  for (int k = 0; k < CUSTOM_COLUMN_COUNT; ++k) r[k].inUse = 0;
}

void SetColumnCondition(CustomColumnRecord& r, const ConditionItem& item) {
  // Copying starts at byte 4, so the record's first four bytes are left as they are.
  std::memcpy(reinterpret_cast<char*>(&r) + 4, &item, CONDITION_HEAD_SIZE);
}

ConditionItem GetColumnCondition(const CustomColumnRecord& r) {
  ConditionItem item{};
  std::memcpy(&item, reinterpret_cast<const char*>(&r) + 4, CONDITION_HEAD_SIZE);
  return item;
}

void SetColumnLineName(CustomColumnRecord& r, std::string_view name) {
  zv::CopyGbkField(r.lineName, sizeof r.lineName, name);
}
