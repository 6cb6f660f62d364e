#pragma once
// The main frame's side of the nine-pane ranking and the big-order monitor: the one ranking
// dialog (opened by the quote board's short codes 81..89, asking the quote session for the
// server's ranking), the big-order dialog (command ID_BIG_BILL) with its store bound to the quote
// application, and the status bar's big-order ticker.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "datastore/quotes/hooks.h"
#include "platform/commandids.h"

class CBigBillDlg;
class CMainStatusBar;
class CNineShowDlg;
class CNineShowView;
class CPlimoDoc;
class CPlimoReportView;
class CQuoteSession;
class CRhsData;
class CStockDataCompute;
class QWidget;

class CRankingHost : public QObject, public IStatusBarHooks {
  Q_OBJECT
 public:
  struct Services {
    CPlimoDoc* doc = nullptr;
    CStockDataCompute* compute = nullptr;
    CQuoteSession* session = nullptr;
    CMainStatusBar* statusBar = nullptr;
    QWidget* frame = nullptr;
    std::function<void(const std::string&, int)> showChart;  // MSG_SHOW_STOCK_CHART
    std::function<bool()> connected;
  };
  explicit CRankingHost(Services services);
  ~CRankingHost() override;

  // The quote board hands its short codes 81..89 and its five-second beat here.
  void AttachBoard(CPlimoReportView* board);
  // Short code 81..89 of the board: creates the dialog once, sets its market and shows it.
  void OnNineShowCode(int shortCode);
  // MSG_NINESHOW_DATA: the board's beat and every stored ranking answer.
  void OnNineShowData();
  // Command ID_BIG_BILL: restores the open big-order dialog, else opens one.
  void OnBigBillCommand();
  CNineShowDlg* NineShowDlg() const { return m_nine.get(); }
  // The open nine-pane ranking windows and whether each is the active view: they re-rank with
  // the dialog's beat, the active one only.
  using NineShowViews = std::function<std::vector<std::pair<CNineShowView*, bool>>()>;
  void SetNineShowViews(NineShowViews views) { m_views = std::move(views); }
  CBigBillDlg* BigBillDlg() const;

  // IStatusBarHooks
  void SetBigBillTicker(const std::string& code, const std::string& type, int32_t volume, float price,
                        int flag) override;

 private:
  const uint8_t* ServerData() const;
  void AttachStore(CRhsData* store);

  Services m_s;
  std::unique_ptr<CNineShowDlg> m_nine;
  NineShowViews m_views;
};
