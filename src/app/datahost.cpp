/*
 * Connects data maintenance to the frame: it runs the data-management sheet modally and handles
 * the quote server's data notices. It also serves the sheet as keyboard wizard through the chart
 * wizard. A notice's files are fetched asynchronously and imported through a handler built lazily
 * per document.
 */
#include "app/datahost.h"

#include "app/frameservices.h"
#include "app/sectorhost.h"
#include "datamaint/supervisedata.h"
#include "datastore/document/plimodoc.h"
#include "datastore/maintenance/caiwufile.h"
#include "net/datanotice.h"
#include "net/qt/datanoticetask.h"
#include "net/qt/qtwebget.h"
#include "net/webrequest.h"
#include "platform/log.h"
#include "platform/notice.h"

CFrameDataHost::CFrameDataHost(IFrameServices& frame, CFrameSectorHost& sectors, const WebEndpoints& web)
    : m_frame(frame), m_sectors(sectors), m_webEndpoints(web) {}

CFrameDataHost::~CFrameDataHost() = default;

bool CFrameDataHost::ChooseStock(char first, bool, std::string& code, int& kind) {
  std::string text;
  bool isStock = false, codeMode = false;
  int chosenKind = -1;
  // Succeeds only when the wizard finished with a stock; otherwise code and kind stay as they
  // were.
  if (!m_frame.RunChartWizard(first, &text, &isStock, &chosenKind, &codeMode) || !isStock) return false;
  code = text;
  kind = chosenKind;
  return true;
}

void CFrameDataHost::OpenDataManagement(CPlimoDoc& doc) {
  {
    // The sheet lives in its own scope, so it is destroyed before the charts are told to reload.
    CSuperviseData sheet(doc, m_frame.Window(), this);
    m_sectors.AddCodeTablePage(sheet.m_tabs, doc);
    if (runSheet) runSheet(sheet);
    else sheet.exec();
  }
  doc.Shell().NotifyChartWindows(200);
}

void CFrameDataHost::OnDataNotice(CPlimoDoc& doc, const DataFileNotice& notice) {
  if (!doc.m_stockData.IsOpen()) return;
  // The import callback captures this document by reference, so the handler and its web getter are
  // rebuilt when a notice comes for another document.
  if (!m_notices || m_noticeDoc != &doc) {
    m_web = std::make_unique<CQtWebGet>(m_frame.Vault());
    m_notices = std::make_unique<CDataNoticeHandler>(*m_web, doc.m_stockCompute);
    m_notices->SetCaiwuImport([&doc](const std::string& path) {
      zv::Notices told;
      // Counts as applied only when the store is still open at import time and the importer
      // returns 1.
      const bool ok = doc.m_stockData.IsOpen() && ImportCaiwuFile(doc.m_stockData, path, told) == 1;
      zv::ShowNotices(told);
      return ok;
    });
    m_noticeDoc = &doc;
  }
  // Set on every notice, so the base the login chose is the one used.
  m_notices->SetWebBase(m_webEndpoints.webBase);
  HandleDataNoticeAsync(m_frame.Window(), *m_notices, notice, [&doc](const std::vector<CDataNoticeHandler::Job>& jobs) {
    bool applied = false;
    for (const auto& j : jobs) {
      zv::WriteLog(std::string("data notice ") + j.key + ": " + CDataNoticeHandler::ResultName(j.result));
      applied = applied || j.result == CDataNoticeHandler::kApplied;
    }
    // Charts are refreshed once, and only when at least one job was applied.
    if (applied) doc.Shell().NotifyChartWindows(200);
  });
}
