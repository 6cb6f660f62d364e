/*
 * Runs the sector-management, watch-type and belonging-sector dialogs modally over the document,
 * but only while its block store is open. It also builds the services record that those dialogs
 * and the code-table page call back into. The record's callbacks capture this host, so they are
 * usable only while the host lives.
 */
#include "app/sectorhost.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include "app/frameservices.h"
#include "controls/viewregistry.h"
#include "datamaint/stockinfodlg.h"
#include "datastore/document/plimodoc.h"
#include "net/sessionstores.h"
#include "platform/commandids.h"
#include "quoteboard/reportview.h"
#include "settings/codetablepage.h"
#include "settings/sectorbelongdlg.h"
#include "settings/sectormanagedlg.h"
#include "settings/sectorservices.h"
#include "settings/watchlistdlg.h"
#include "taview/klineshowview.h"

CFrameSectorHost::CFrameSectorHost(IFrameServices& frame, CBoardState& boardState)
    : m_frame(frame), m_boardState(boardState) {}

CFrameSectorHost::~CFrameSectorHost() = default;

SectorDialogServices CFrameSectorHost::DialogServices() {
  SectorDialogServices s;
  s.boardState = &m_boardState;
  // A stock counts as shown when any open technical-analysis view has its code; the views are
  // scanned one by one.
  s.isStockShown = [this](const std::string& code) {
    for (const CPlimoKlineShowView* v : m_frame.Views().klineViews)
      if (v && v->m_strCode == code) return true;
    return false;
  };
  s.maximizeBoard = [this] {
    QMdiArea* mdi = m_frame.MdiArea();
    CPlimoReportView* board = m_frame.Board();
    if (!mdi || !board) return;
    // Looks for the MDI sub-window that holds the board; nothing happens when there is no MDI
    // area, no board or no such window.
    for (QMdiSubWindow* w : mdi->subWindowList())
      if (w->widget() == board) {
        w->showMaximized();
        mdi->setActiveSubWindow(w);
        return;
      }
  };
  s.runStockInfo = [this](std::string& code, std::string& name, std::string& pinyin, bool modify, bool shanghai) {
    CStockInfoDlg dlg(&m_frame.Stores().Doc().m_stockData, QApplication::activeModalWidget());
    dlg.m_market = shanghai ? MARKET_SH : MARKET_SZ;
    dlg.SetShanghai(shanghai ? 1 : 0);
    // In modify mode the dialog starts from the caller's strings; on cancel code, name and pinyin
    // stay as they were and false is returned.
    if (modify) {
      dlg.SetStockInfo(code, name, pinyin);
      dlg.SetModifyMode(1);
    }
    if (Run(dlg) != QDialog::Accepted) return false;
    code = dlg.m_code;
    name = dlg.m_name;
    pinyin = dlg.m_pinyin;
    return true;
  };
  s.leaveChartCursor = [this] {
    const auto& charts = m_frame.Views().klineViews;
    // Only the first technical-analysis view is looked at, and the command is sent only while its
    // cross cursor is on.
    CPlimoKlineShowView* chart = charts.empty() ? nullptr : charts.front();
    if (chart && chart->m_bCrossHair) chart->DoCommand(ID_KV_LAYOUT_CROSS);
  };
  return s;
}

bool CFrameSectorHost::CanOpen() const {
  // Every dialog entry point below returns without opening anything while the block store is
  // closed.
  return m_frame.Stores().Doc().m_blockStore.IsOpen();
}

// When the runModal hook is set it replaces exec, so tests can answer the dialog.
int CFrameSectorHost::Run(QDialog& dlg) { return runModal ? runModal(dlg) : dlg.exec(); }

void CFrameSectorHost::OnSectorManage() {
  if (!CanOpen()) return;
  CBlockManageDlg dlg(&m_frame.Stores().Doc(), nullptr, &m_frame.DialogWizard());
  Run(dlg);
}

void CFrameSectorHost::OnWatchTypes() {
  if (!CanOpen()) return;
  CWatchTypeDlg dlg(&m_frame.Stores().Doc(), nullptr);
  Run(dlg);
}

void CFrameSectorHost::ShowBelongingSectors(const std::string& code, int kind) {
  if (!CanOpen()) return;
  CBelongBlockDlg dlg(&m_frame.Stores().Doc(), DialogServices());
  dlg.SetStock(code, kind);
  Run(dlg);
}

void CFrameSectorHost::AddCodeTablePage(QTabWidget* tabs, CPlimoDoc& doc) {
  // The tab widget takes ownership of the new page; a null widget adds nothing.
  if (tabs) tabs->addTab(new CSymbolContrast(&doc, DialogServices()), QString::fromUtf8("代码对照"));
}
