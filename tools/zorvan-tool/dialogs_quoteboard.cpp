// Dialogs of the quote board and the ranking windows for "render dialog".
#include <QString>
#include <memory>

#include "controls/edits/progressdlg.h"
#include "datastore/document/plimodoc.h"
#include "quoteboard/bigbilldlg.h"
#include "quoteboard/newcondblockdlg.h"
#include "quoteboard/statparamdlg.h"
#include "render_dialog.h"

namespace {

// The condition-list dialog is given only the address of the document that the fixture makes and
// holds, so it reads a document that stays with the fixture and not with this lambda.
ZORVAN_RENDER_DIALOG("new-condition-list", "新建条件股: the name of a new condition-result list",
                     [](zvtool::DialogFixture& fx) {
                       auto& doc = fx.Make<CPlimoDoc>();
                       return std::unique_ptr<QWidget>(new CNewCondBlockDlg(&doc));
                     });

// Both sets get the same four lower and upper limits, and the percent bounds are the lot bounds
// divided by 1e6: 10 becomes 0.00001 and 10000 becomes 0.01, so the two sets stay in step bound
// for bound.
std::unique_ptr<QWidget> MakeStatParams(zvtool::DialogFixture&) {
  StatParamSet lots{}, percent{};
  const float lotBounds[9] = {10, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
  for (int i = 0; i < 4; ++i) {
    lots.lower[i] = 100;
    lots.upper[i] = 10000;
    percent.lower[i] = 0.0001f;
    percent.upper[i] = 0.01f;
  }
  for (int i = 0; i < 9; ++i) {
    lots.bounds[i] = lotBounds[i];
    percent.bounds[i] = lotBounds[i] / 1e6f;
  }
  return std::unique_ptr<QWidget>(new CStatParamDlg(lots, percent, 0));
}
ZORVAN_RENDER_DIALOG("stat-params", "统计参数设置: the big-order statistics in lots", MakeStatParams);

ZORVAN_RENDER_DIALOG("bigbill-extract", "当天明细数据提取: the big-order extraction, 40 of 100 stocks",
                     [](zvtool::DialogFixture&) {
                       // The extraction window is a plain data-receive dialog that
                       // CBigBillDlg::PrepareExtractWindow shapes, and it is then given an empty
                       // text and the position 40.
                       auto dlg = std::make_unique<CDataRecvDlg>();
                       CBigBillDlg::PrepareExtractWindow(*dlg, false);
                       dlg->SetProgress(QString(), 40);
                       return std::unique_ptr<QWidget>(dlg.release());
                     });

}  // namespace
