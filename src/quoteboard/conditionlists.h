#pragma once
// Saving, shrinking and deleting the condition-result lists from the quote board. Every change
// writes its files first; when a file cannot be written the user is told and the document's
// lists stay as they were.
#include <functional>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"

constexpr size_t kMaxConditionLists = 80;

enum class ConditionSaveResult { Saved, Replaced, Cancelled, ReservedName, BadName, TooMany, WriteFailed };

// Stores list under name (GBK), cut to what the index keeps. An empty name is asked for through
// askName (no asker, or false from it: cancelled). A new name beyond 80 lists is refused before
// anything changes; an existing name has its stocks replaced and the index stays as it was.
ConditionSaveResult SaveConditionResult(CPlimoDoc& doc, const std::vector<StockListItem>& list, std::string name,
                                        const std::function<bool(std::string&)>& askName = {});

CConditionBlock* FindConditionBlock(CPlimoDoc& doc, const std::string& gbkName);

// Drops the list from the document and rewrites the index; its own file stays on disk.
// False when there is no such list or the index cannot be written (the list is then kept).
bool DeleteConditionList(CPlimoDoc& doc, const std::string& gbkName);

// Removes the list's first stock with that code and rewrites the list's file. False when
// nothing was removed (no list, no such stock, or the file could not be written).
bool RemoveFromConditionList(CPlimoDoc& doc, const std::string& gbkName, const char* code);
