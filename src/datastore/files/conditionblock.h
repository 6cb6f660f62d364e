#pragma once
// Condition-result lists ("condition blocks"): a named list of stocks kept from a pick. The
// document holds them in m_conditionBlocks; the files live in "data\block": one index of names
// ("条件选股.DAT") and one file per list named as the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/records.h"

class CConditionBlock {
 public:
  explicit CConditionBlock(std::string name) : m_strName(std::move(name)) {}
  std::string m_strName;  // GBK
  std::vector<ConditionBlockItem> m_items;
};

// The GBK name of the index file and of the latest pick result, which has no file.
std::string ConditionIndexName();
// Store path of the index and of one list's file.
std::string ConditionIndexPath();
// The index's own file name ("条件选股.DAT", any case): a list of that name would be saved over
// the index, so no list may have it.
bool IsConditionIndexFileName(const std::string& gbkName);
std::string ConditionListPath(const std::string& gbkName);

// A list file: int32 count, then per stock its code (6 bytes), int32 kind and two blanks.
std::string ConditionListBytes(const std::vector<ConditionBlockItem>& items);
// Reads the entries the bytes hold (a file shorter than its count gives the entries present).
std::vector<ConditionBlockItem> ParseConditionList(std::string_view bytes);

// An index: 4 tag bytes, int32 count, then per list its name in 12 bytes and two blanks.
std::string ConditionIndexBytes(const std::vector<std::string>& names);
// Names of an index; empty for a count below 0 or of 100 or more.
std::vector<std::string> ParseConditionIndex(std::string_view bytes);

class CConditionBlock;
// The lists the index names, each with the stocks of its file (a missing file: no stocks).
// The caller owns the blocks. False when the index cannot be read.
bool ReadConditionBlocks(std::vector<CConditionBlock*>& out);
