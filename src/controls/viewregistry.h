#pragma once
// The frame's windows that other windows reach: the open K-line views, the quote board and the
// big-order dialog. The frame owns one and hands it out through its document shell, so a
// window finds it from the document it shows; a document without a frame (tools, tests that
// install no shell of their own) hands out none.
#include <vector>

#include "datastore/document/plimodoc.h"

class CPlimoKlineShowView;
class CPlimoReportView;
class CBigBillDlg;

struct CViewRegistry {
  std::vector<CPlimoKlineShowView*> klineViews;
  CPlimoReportView* reportView = nullptr;
  CBigBillDlg* bigOrderDlg = nullptr;
  int placeholderViews = 0;  // open placeholder views: a chart's mouse looks for one only then
};

inline CViewRegistry* ViewsOf(CPlimoDoc* doc) { return doc ? doc->Shell().Views() : nullptr; }
inline CPlimoReportView* BoardOf(CPlimoDoc* doc) {
  CViewRegistry* views = ViewsOf(doc);
  return views ? views->reportView : nullptr;
}
