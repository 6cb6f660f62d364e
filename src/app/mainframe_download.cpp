// The frame's side of the history download: the dialog (command ID_DATA_DOWNLOAD), the download-server
// list from the web service, the choice of the fastest server, and the offers to complete the
// K-lines before a picking run and at exit.
#include <QPointer>

#include "app/downloaddlg.h"
#include "app/mainframe.h"
#include "app/selserver.h"
#include "datastore/document/plimodoc.h"
#include "net/qt/qtwebget.h"
#include "net/serverlist.h"
#include "net/webrequest.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"


bool CMainFrame::DownloadTimeoutRunning() const {
  return m_downloadDlg && m_downloadDlg->Download().TimeoutRunning();
}

bool CMainFrame::DropDownloadDialog() {
  if (m_downloadDlg && m_downloadDlg->IsRunning() &&
      zv::Prompt().Ask(zv::Utf8ToGbk("数据正在下载中，确定要取消下载吗？"), zv::Utf8ToGbk("确认"), zv::PB_OKCANCEL,
                       zv::PI_QUESTION) != zv::PA_OK)
    return false;
  ReleaseDownloadDialog();
  return true;
}

void CMainFrame::ReleaseDownloadDialog() {
  if (!m_downloadDlg) return;
  if (m_downloadDlg->IsRunning())
    m_downloadDlg->Download().OnDownloadCommand(CKlineDownload::kCommandCancel, nullptr);
  if (m_session) m_session->SetDownload(nullptr);
  m_downloadSel.reset();
  m_downloadDlg.reset();
}

CDownloadDlg& CMainFrame::NewDownloadDialog(const DownloadRange* range) {
  m_downloadDlg = std::make_unique<CDownloadDlg>(*this, m_stores.Doc().KlineFiles(), this, m_vault);
  // Download data the quote connection carries reach the same download.
  if (m_session) m_session->SetDownload(&m_downloadDlg->Download());
  if (range) {
    m_downloadDlg->SetStartDate(range->start);
    m_downloadDlg->SetEndDate(range->end);
    m_downloadDlg->SetPeriods(range->day != 0, range->min5 != 0);
  }
  return *m_downloadDlg;
}

int CMainFrame::RunDownloadModal(CDownloadDlg& dlg) {
  dlg.setWindowModality(Qt::ApplicationModal);
  return runDownloadModal ? runDownloadModal(dlg) : dlg.exec();
}

void CMainFrame::OnDataDownload() {
  if (!DropDownloadDialog()) return;
  CDownloadDlg& dlg = NewDownloadDialog();
  dlg.show();
  dlg.raise();
  dlg.activateWindow();
}

void CMainFrame::RequestServerList(CKlineDownload& download, int request) {
  // The answer is dropped with the dialog that asked: the dialog is the reply's context.
  QObject* context = m_downloadDlg && &m_downloadDlg->Download() == &download ? m_downloadDlg.get() : nullptr;
  if (!context) {
    download.OnServerList(request, false, {});
    return;
  }
  const std::string url =
      JoinUrl(m_endpoints.webBase, "ClientServerList.asp?type=download&id=" + std::to_string(m_endpoints.edition));
  WebGetOptions options;
  options.vault = m_vault;
  CQtWebGet::HttpGetAsync(context, url, kServerListRoom, options, [&download, request](int result, std::string body) {
    if (result < 0) CPlimoDoc::WriteLog("download server list: the request failed");
    download.OnServerList(request, result >= 0, body);
  });
}

void CMainFrame::ChooseServer(CKlineDownload& download, const std::vector<ServerEntry>& servers) {
  m_downloadSel.reset();
  if (servers.empty() || !m_downloadDlg || &m_downloadDlg->Download() != &download) return;
  QPointer<CDownloadDlg> dlg(m_downloadDlg.get());
  m_downloadSel = std::make_unique<CSelServer>(m_vault);
  m_downloadSel->SetServerList(servers, {}, {}, [dlg, &download](const std::string& name) {
    if (dlg && &dlg->Download() == &download) download.ConnectDownloadServer(name);
  });
  m_downloadSel->Open(false);
}

void CMainFrame::DayBarsDownloaded() {
  // The volume ratio's base follows the bars that came.
  if (m_storesOpen) m_stores.Doc().CalcAverageVolumes();
}

bool CMainFrame::CompleteDataBeforePicking() {
  DownloadRange range;
  if (!OfferCompletionBeforePicking(zv::Clock().Now(), range, zv::PromptConfirm())) return true;
  if (!DropDownloadDialog()) return false;
  const int result = RunDownloadModal(NewDownloadDialog(&range));
  ReleaseDownloadDialog();
  return result != QDialog::Rejected;
}

bool CMainFrame::CompleteDataAtExit() {
  int32_t dataDate = 0;
  CPlimoDoc& doc = m_stores.Doc();
  StockRecord* index = nullptr;
  if (m_storesOpen && doc.m_stockData.IsOpen() && doc.m_stockData.FindStock("1A0001", index, KIND_SH_INDEX) > 0 && index)
    dataDate = index->quoteTime;
  const std::string title = m_config.simName.empty() ? zv::Utf8ToGbk("Zorvan") : m_config.simName;
  DownloadRange range;
  if (!OfferCompletionAtExit(zv::Clock().Now(), dataDate, title, range, zv::PromptConfirm())) return true;
  if (!DropDownloadDialog()) return false;
  CDownloadDlg& dlg = NewDownloadDialog(&range);
  dlg.SetCloseWhenDone();
  RunDownloadModal(dlg);
  // Whatever the download's end, what it wrote is in the files; the close goes on.
  ReleaseDownloadDialog();
  return true;
}
