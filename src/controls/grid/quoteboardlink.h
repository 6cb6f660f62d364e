#pragma once
// What the grid asks of the quote board it belongs to. The board view implements it and hands
// itself to its grid (CGridCtrl::SetBoard); other owners leave it unset.
#include <string>

class CPlimoDoc;

class IQuoteBoardLink {
 public:
  virtual ~IQuoteBoardLink() = default;
  // The page request for the rows now visible; flag 1 widens the window by up to 60 rows.
  virtual void SendPageRequest(int flag) = 0;
  // Rebuilds the sector page with the named sector open ("" closes it); 0 on failure.
  virtual int ShowSectorPage(CPlimoDoc* doc, const std::string& sectorCode, int setOpenRow) = 0;
  // The board's current row follows the grid's focus row after every key.
  virtual void SetCurrentRow(int row) = 0;
  // One step of the board's horizontal scroll bar (right 1, left 0) before the grid steps.
  virtual void StepHorizontal(int right) = 0;
};
