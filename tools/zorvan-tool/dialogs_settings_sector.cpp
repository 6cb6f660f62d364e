// The sector, watch-list, belonging-sector, interval and code-table dialogs for "render dialog",
// over a small market of six stocks and two sectors.
#include <QLineEdit>
#include <QTreeWidget>

#include "platform/gbk.h"
#include "render_dialog.h"
#include "settings/codetablepage.h"
#include "settings/sectorbelongdlg.h"
#include "settings/sectordemo.h"
#include "settings/sectormanagedlg.h"
#include "settings/sectorpropertydlg.h"
#include "settings/timeintervaldlg.h"
#include "settings/watchlistdlg.h"

namespace {

// Every sector dialog here gets the address of the document that the fixture's CSectorDemo holds.
ZORVAN_RENDER_DIALOG("sector-manage", "板块管理: two sectors, the first selected", [](zvtool::DialogFixture& fx) {
  auto& demo = fx.Make<CSectorDemo>();
  return std::unique_ptr<QWidget>(new CBlockManageDlg(&demo.Doc()));
});

ZORVAN_RENDER_DIALOG("sector-property", "板块属性管理窗口: a sector of four banks, equal weights",
                     [](zvtool::DialogFixture& fx) {
                       auto& demo = fx.Make<CSectorDemo>();
                       // GetBlockByCode sets b through its reference to the record of the demo's
                       // sector code, and the dialog then gets that record with mode 0.
                       BlockRecord* b = nullptr;
                       demo.Doc().m_blockStore.GetBlockByCode(b, demo.SectorCode().c_str());
                       return std::unique_ptr<QWidget>(new CBlockPropertyDlg(&demo.Doc(), *b, 0));
                     });

ZORVAN_RENDER_DIALOG("sector-property-new", "板块属性管理窗口: a new sector, its code given by the system",
                     [](zvtool::DialogFixture& fx) {
                       auto& demo = fx.Make<CSectorDemo>();
                       // The record starts zeroed, its code is copied in with the field's size as
                       // the bound, and its weighting is set to 1 before it goes to the dialog in
                       // mode 1.
                       BlockRecord scratch{};
                       zv::CopyGbkField(scratch.code, sizeof scratch.code, "8K0002");
                       scratch.weighting = 1;
                       return std::unique_ptr<QWidget>(new CBlockPropertyDlg(&demo.Doc(), scratch, 1));
                     });

ZORVAN_RENDER_DIALOG("watch-list", "自选股管理窗口: two watched stocks", [](zvtool::DialogFixture& fx) {
  auto& demo = fx.Make<CSectorDemo>();
  return std::unique_ptr<QWidget>(new CWatchListDlg(&demo.Doc()));
});

ZORVAN_RENDER_DIALOG("watch-types", "自选股管理: the five default categories", [](zvtool::DialogFixture& fx) {
  auto& demo = fx.Make<CSectorDemo>();
  return std::unique_ptr<QWidget>(new CWatchTypeDlg(&demo.Doc()));
});

ZORVAN_RENDER_DIALOG("watch-type-name", "输入自选股类别名称 with a name typed", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CWatchTypeNameDlg>();
  dlg->SetName("长线持有");
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("belonging-sectors", "所属板块 of 600000: two sectors", [](zvtool::DialogFixture& fx) {
  auto& demo = fx.Make<CSectorDemo>();
  auto dlg = std::make_unique<CBelongBlockDlg>(&demo.Doc());
  // SetStock picks 600000 as a Shanghai A share, and the dialog then lists the sectors that hold
  // it.
  dlg->SetStock("600000", KIND_SH_A);
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("time-interval", "时间间隔设置 at 5 minutes", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CTimeIntervalDlg>();
  // The field and the edit's text both carry 5, so the value and what is shown agree.
  dlg->m_nInterval = 5;
  dlg->Edit()->setText("5");
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("code-table", "代码对照: the Shanghai stocks", [](zvtool::DialogFixture& fx) {
  auto& demo = fx.Make<CSectorDemo>();
  // The code table reads the demo's document, which holds six stocks.
  return std::unique_ptr<QWidget>(new CSymbolContrast(&demo.Doc()));
});

}  // namespace
