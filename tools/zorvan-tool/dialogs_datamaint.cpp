// The data-management sheet, its pages and dialogs for "render dialog".
#include <QTabWidget>

#include "datamaint/caiwudata.h"
#include "datamaint/chuquandata.h"
#include "datamaint/chuquaninfodlg.h"
#include "datamaint/stockinfodlg.h"
#include "datamaint/supervisedata.h"
#include "datastore/document/plimodoc.h"
#include "datastore/maintenance/chuquanfile.h"
#include "platform/gbk.h"
#include "render_dialog.h"

namespace {

// A document whose stock table holds two stocks with financial values and ex-rights records.
struct MaintDoc {
  // Opens an empty stock table (path "") and adds two stocks, with the last argument passed as 1
  // and 4.
  MaintDoc() {
    doc.m_stockData.Open("");
    doc.m_stockData.AddOrRenameStock("600000", zv::Utf8ToGbk("浦发银行").c_str(), "PFYH", 1);
    doc.m_stockData.AddOrRenameStock("000002", zv::Utf8ToGbk("万科A").c_str(), "WKA", 4);
    BaseInfoRecord* b = nullptr;
    // Financial values and ex-rights records are filled only when FindOrCreate succeeds for
    // 600000, so 000002 gets none of either.
    if (doc.m_stockData.BaseInfo().FindOrCreate("600000", 1, b)) {
      // This gives 33 values rising by 37.5 from 1000: the first is 1000 and the last is 1000 + 32
      // × 37.5 = 2200.
      for (int i = 0; i < 33; ++i) b->finance[i] = 1000.0f + 37.5f * static_cast<float>(i);
      ChuquanRecord items[3] = {{0, ChuquanDateOfDay(2021, 6, 8), 0.3f, 0, 0, 0.12f, 0},
                                {1, ChuquanDateOfDay(2022, 7, 12), 0, 0.2f, 6.5f, 0, 0},
                                {0, ChuquanDateOfDay(2023, 6, 30), 0, 0, 0, 0.41f, 0}};
      // Stores the three records above for 600000. The count 3 matches the array's length.
      doc.m_stockData.SetChuquanList("600000", items, 3, 1);
    }
  }
  // Closes the table opened in the constructor.
  ~MaintDoc() { doc.m_stockData.Close(); }
  CPlimoDoc doc;
};

// Shows the data-management sheet over a fixture-made MaintDoc, opened at the given tab. On pages
// 3 and 4, 600000 is also typed into that page's code field so the page shows that stock's values.
std::unique_ptr<QWidget> Sheet(zvtool::DialogFixture& fx, int page) {
  auto& m = fx.Make<MaintDoc>();
  auto dlg = std::make_unique<CSuperviseData>(m.doc);
  dlg->m_tabs->setCurrentIndex(page);
  if (page == 3) dlg->m_caiwu->m_code->setText("600000");
  if (page == 4) dlg->m_chuquan->m_code->setText("600000");
  return std::unique_ptr<QWidget>(dlg.release());
}

// Pages 0 to 4 are import, export, cleanup, financial and ex-rights, matching the five
// descriptions.
ZORVAN_RENDER_DIALOG("data-management", "数据管理 on its import page", [](zvtool::DialogFixture& fx) {
  return Sheet(fx, 0);
});
ZORVAN_RENDER_DIALOG("data-export", "数据管理 on its export page", [](zvtool::DialogFixture& fx) {
  return Sheet(fx, 1);
});
ZORVAN_RENDER_DIALOG("data-cleanup", "数据管理 on its cleanup page", [](zvtool::DialogFixture& fx) {
  return Sheet(fx, 2);
});
ZORVAN_RENDER_DIALOG("data-finance", "数据管理 on its financial page, showing 600000", [](zvtool::DialogFixture& fx) {
  return Sheet(fx, 3);
});
ZORVAN_RENDER_DIALOG("data-exrights", "数据管理 on its ex-rights page, showing 600000", [](zvtool::DialogFixture& fx) {
  return Sheet(fx, 4);
});

ZORVAN_RENDER_DIALOG("exrights-record", "修改除权信息: one ex-rights record being edited", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CChuquanInfoDlg>();
  // The mode is passed as 'M'. LoadControls runs after m_values is filled, so the controls show
  // these values.
  dlg->m_mode = 'M';
  dlg->m_values.date = ChuquanDateOfDay(2022, 7, 12);
  dlg->m_values.rightsPer10 = 2;
  dlg->m_values.rightsPrice = 6.5f;
  dlg->LoadControls();
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("stock-info", "修改股票信息: a listed stock's name and abbreviation", [](zvtool::DialogFixture& fx) {
  auto& m = fx.Make<MaintDoc>();
  // The dialog works on the MaintDoc's stock table. OnInitDialog runs after SetStockInfo, so the
  // fields start from those values.
  auto dlg = std::make_unique<CStockInfoDlg>(&m.doc.m_stockData);
  dlg->SetModifyMode(1);
  dlg->SetStockInfo("600000", zv::Utf8ToGbk("浦发银行"), "PFYH");
  dlg->OnInitDialog();
  return std::unique_ptr<QWidget>(dlg.release());
});

}  // namespace
