// The document's condition blocks: loaded in the staged start-up, the index created when
// missing (the file formats are in conditionblock.h).
#include "datastore/document/plimodoc.h"
#include "datastore/files/conditionblock.h"
#include "platform/log.h"
#include "platform/paths.h"

void CPlimoDoc::ClearConditionBlocks() {
  for (CConditionBlock* b : m_conditionBlocks) delete b;
  m_conditionBlocks.clear();
}

void CPlimoDoc::LoadConditionBlocks() {
  ClearConditionBlocks();
  if (!zv::FileExists(ConditionIndexPath())) {
    zv::MakeDirs(zv::StorePath("data\\block\\"));
    // The document's own new index carries the tag 'A' 'O' 'X' 0x0F (the tag is not read).
    std::string empty = ConditionIndexBytes({});
    empty[3] = '\x0f';
    if (!zv::WriteFileAtomic(ConditionIndexPath(), empty.data(), empty.size()))
      zv::WriteLog("cannot create the condition block index");
    return;
  }
  ReadConditionBlocks(m_conditionBlocks);
}
