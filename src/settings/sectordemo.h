#pragma once
// A small market for drawing and trying the sector dialogs without a terminal: the stores of a
// document opened in the current data root, six stocks with base information, an index, and
// the sector "银行板块" of four members with equal weights.
#include <string>

#include "datastore/document/plimodoc.h"

class CSectorDemo {
 public:
  CSectorDemo();
  ~CSectorDemo();
  CSectorDemo(const CSectorDemo&) = delete;
  CSectorDemo& operator=(const CSectorDemo&) = delete;
  CPlimoDoc& Doc() { return m_doc; }
  const std::string& SectorCode() const { return m_sector; }

 private:
  CPlimoDoc m_doc;
  std::string m_sector;
};
