/*
 * Hosts the frame's ranking windows. One is the nine-pane ranking dialog, opened through the
 * board's short codes and refreshed by the board's five-second work. The other is the big-order
 * dialog, whose store reports ticks through this host to the status bar. The host registers itself
 * for the compute service's status bar hooks and clears those and the big-order hooks at
 * destruction.
 */
#include "app/rankinghost.h"

#include "app/mainstatusbar.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/ninerank.h"
#include "datastore/quotes/rhsdata.h"
#include "datastore/quotes/stockcompute.h"
#include "net/quotesession.h"
#include "quoteboard/bigbilldlg.h"
#include "quoteboard/nineshowdlg.h"
#include "quoteboard/nineshowview.h"
#include "quoteboard/reportview.h"
#include "settings/timeintervaldlg.h"

CRankingHost::CRankingHost(Services services) : m_s(std::move(services)) {
  if (m_s.compute) m_s.compute->SetStatusBarHooks(this);
}

CRankingHost::~CRankingHost() {
  // The big-order dialog is found through the document's view registry, then closed and deleted
  // before the hooks are cleared.
  if (CBigBillDlg* dlg = BigBillDlg()) {
    dlg->CloseNow();
    delete dlg;
  }
  m_nine.reset();
  if (m_s.compute) {
    m_s.compute->SetStatusBarHooks(nullptr);
    m_s.compute->SetBigOrderHooks(nullptr);
  }
}

void CRankingHost::AttachBoard(CPlimoReportView* board) {
  if (!board) return;
  board->SetNineShowHandler([this](int code) { OnNineShowCode(code); });
  board->SetFiveSecondWork([this] { OnNineShowData(); });
}

const uint8_t* CRankingHost::ServerData() const {
  if (!m_s.session || m_s.session->NineShowId() == -1) return nullptr;
  const std::vector<uint8_t>& bytes = m_s.session->NineShowBytes();
  // A reply shorter than NINE_SHOW_DATA_BYTES reads as no data, so the panes never read past the
  // bytes.
  return bytes.size() >= NINE_SHOW_DATA_BYTES ? bytes.data() : nullptr;
}

void CRankingHost::OnNineShowCode(int shortCode) {
  // Only short codes 81 to 89 reach the dialog; any other code is ignored.
  if (shortCode < 81 || shortCode > 89 || !m_s.doc) return;
  if (!m_nine) {
    m_nine = std::make_unique<CNineShowDlg>(m_s.doc, m_s.frame);
    CNinePaneWindow::Hooks hooks;
    hooks.requestNineShow = [this](int32_t id) {
      // A request is sent only when there is no connection check, or when the check says the
      // session is connected.
      if (m_s.session && (!m_s.connected || m_s.connected())) m_s.session->RequestNineShow(id);
    };
    hooks.serverData = [this] { return ServerData(); };
    hooks.askInterval = [](int preset) { return AskRankingInterval(preset, nullptr); };
    hooks.showChart = m_s.showChart;
    hooks.runShortCode = [this](int n) {
      if (CPlimoReportView* board = BoardOf(m_s.doc)) board->RunShortCode(std::to_string(n));
    };
    m_nine->SetHooks(std::move(hooks));
    // The dialog is placed once, when it is created; later codes reuse it and only change its
    // market.
    if (m_s.frame) m_nine->PlaceInFrame(m_s.frame->geometry(), 44);
  }
  m_nine->OnSetMarket(shortCode);
}

void CRankingHost::OnNineShowData() {
  if (m_nine && m_nine->isVisible()) m_nine->OnNineShowData();
  if (m_views)
    for (const auto& [view, active] : m_views()) view->OnRerank(active);
}

CBigBillDlg* CRankingHost::BigBillDlg() const {
  CViewRegistry* views = ViewsOf(m_s.doc);
  return views ? views->bigOrderDlg : nullptr;
}

void CRankingHost::AttachStore(CRhsData* store) {
  if (store) store->SetTicker(this);
  if (m_s.compute) m_s.compute->SetBigOrderHooks(store);
}

void CRankingHost::OnBigBillCommand() {
  if (!m_s.doc) return;
  // At most one big-order dialog is open; an existing one is only brought to the front.
  if (CBigBillDlg* dlg = BigBillDlg()) {
    dlg->showNormal();
    dlg->raise();
    return;
  }
  CBigBillDlg::Hooks hooks;
  hooks.attachStore = [this](CRhsData* store) { AttachStore(store); };
  hooks.showChart = m_s.showChart;
  auto* dlg = new CBigBillDlg(m_s.doc, std::move(hooks));
  dlg->show();
}

void CRankingHost::SetBigBillTicker(const std::string& code, const std::string& type, int32_t volume, float price,
                                    int flag) {
  // Any nonzero flag is passed on as true.
  if (m_s.statusBar) m_s.statusBar->SetBigBillTicker(code, type, volume, price, flag != 0);
}
