#pragma once
// The quote board widget: the grid over the document's rows and the page-tab bar. Thin over
// reportpage.h; the shell puts it into an MDI child and wires the page requests to the session.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "controls/board/reportpage.h"
#include "controls/grid/quoteboardlink.h"

class CGridCtrl;
class QTabBar;
class QTimer;

class CPlimoReportView : public QWidget, public IQuoteBoardLink {
  Q_OBJECT

 public:
  explicit CPlimoReportView(QWidget* parent = nullptr);
  ~CPlimoReportView() override;

  // Set-up after the document has loaded its stores: columns of the current set, Shanghai A.
  int InitReport(CPlimoDoc* doc);
  // Switches to a tab and fills its rows; list tabs show no rows yet.
  void ShowPage(int tab);
  int CurrentTab() const { return m_nTab; }
  int GetPageRowCount() const { return m_nRowCount; }
  bool ShowStock(const char* code, int kind);
  void RunShortCode(const std::string& text);

  // The one-second refresh; the QTimer calls it, tests call it directly.
  void OnRefreshTimer();
  void SetPageRequestSender(std::function<void(const ReportPageRequest&)> send) { m_send = std::move(send); }
  void SetServerOrder(std::vector<std::string> codes) { m_serverOrder = std::move(codes); }
  // Short codes 81..89 (the nine-pane ranking) and the five-second beat go to the shell.
  void SetNineShowHandler(std::function<void(int)> handler) { m_nineShow = std::move(handler); }
  void SetFiveSecondWork(std::function<void()> work) { m_fiveSecondWork = std::move(work); }
  void ApplyServerOrder();
  CGridCtrl* Grid() const { return m_pGrid; }

  // IQuoteBoardLink
  void SendPageRequest(int flag) override;
  int ShowSectorPage(CPlimoDoc* doc, const std::string& sectorCode, int setOpenRow) override;
  void SetCurrentRow(int row) override { m_nCurrentRow = row; }
  void StepHorizontal(int /*right*/) override {}

  int m_nShMarket = 1, m_nSzMarket = 1;
  bool m_bWideRequest = false;
  bool m_bAutoPageTurn = false;

 private:
  void BuildColumns();
  void ApplyKindPage(int tab, int kind);

  CPlimoDoc* m_doc = nullptr;
  CGridCtrl* m_pGrid = nullptr;
  QTabBar* m_pPageBar = nullptr;
  QTimer* m_pTimer = nullptr;
  CBoardTimerClock m_clock;
  std::function<void(const ReportPageRequest&)> m_send;
  std::vector<std::string> m_serverOrder;
  std::function<void(int)> m_nineShow;
  std::function<void()> m_fiveSecondWork;
  int m_nTab = 0;
  int m_nRowCount = 0;
  int m_nCurrentRow = 0;
  int32_t m_nPageType = -1, m_nPageKind = -1, m_nPageSector = -1;
};
