#pragma once
// What the frame's hosts (kline, data, sector, report, settings, formula, picking, alarm, web and
// the document shell) ask of the frame. They take this and the sibling hosts they use, never the
// main window itself, so no host includes app/mainframe.h and a host runs over a small fake.
#include <string>
#include <vector>

class CAlertSound;
class CChildFrame;
class CMainStatusBar;
class CPlimoReportView;
class CQuoteSession;
class CRankingHost;
class CSessionStores;
class CViewRegistry;
class IKeyboardWizard;
class IPasswordVault;
class QAction;
class QMdiArea;
class QWidget;
struct FrameConfig;
struct StockListItem;

class IFrameServices {
 public:
  virtual ~IFrameServices() = default;

  // The frame's window: the owner of the hosts' dialogs and the context of their queued work.
  virtual QWidget* Window() = 0;
  virtual const FrameConfig& Config() const = 0;
  virtual CSessionStores& Stores() = 0;
  virtual bool StoresOpen() const = 0;
  // Null before the frame's start; requests go out only while Connected().
  virtual CQuoteSession* Session() = 0;
  virtual bool Connected() const = 0;
  virtual CMainStatusBar* StatusBar() = 0;
  // Where the proxy password of the hosts' web requests comes from; null: none.
  virtual IPasswordVault* Vault() { return nullptr; }
  // The index strip of the document's periodic work.
  virtual void InvalidateStatusBar(const float (&values)[15]) = 0;
  virtual QMdiArea* MdiArea() = 0;
  virtual CViewRegistry& Views() = 0;
  // The quote board's view, or null.
  virtual CPlimoReportView* Board() = 0;
  // The view of the active MDI child, or null.
  virtual QWidget* ActiveView() = 0;
  virtual CAlertSound* AlertSound() = 0;
  // The nine-pane ranking and big-order monitor; null before the frame's start.
  virtual CRankingHost* Ranking() = 0;

  // A command of the frame's menus; false when nothing handles it.
  virtual bool OnCommand(int id) = 0;
  // The bar buttons' states may have changed.
  virtual void CommandStatesChanged() = 0;
  // Opens (or reuses) a chart: lParam = kind * 10 + period key. Returns 0.
  virtual int OnShowStockChart(const std::string& code, int lParam) = 0;
  // The application's chart period.
  virtual int ChartPeriod() const = 0;
  virtual void SetChartPeriod(int period) = 0;
  // The keyboard wizard the hosts hand to the dialogs they open (over the active modal window).
  virtual IKeyboardWizard& DialogWizard() = 0;
  // The keyboard wizard of the chart views; false when nothing was chosen.
  virtual bool RunChartWizard(char first, std::string* text, bool* isStock, int* kind, bool* codeMode) = 0;
  // The keyboard wizard of the quote board: a chosen stock with its kind, anything else with -1.
  virtual bool RunBoardWizard(char first, std::string& text, int& stockKind) = 0;
  virtual bool WizardReturnsToBoard() const = 0;
  // The board's formula column editor (Ctrl+F6).
  virtual QAction* FormulaColumnAction() = 0;
  // F10: the base information of the current stock.
  virtual void OnCompanyInfo() = 0;
  // Picked stocks to the boards and the condition page. Returns 0.
  virtual int OnSetPickedStocks(const std::vector<StockListItem>& list) = 0;
  // The quick-select dialog's "查看": the same, then the page sent once more zero-filled.
  virtual void SetPickedStocks(const std::vector<StockListItem>& list) = 0;
  // The offer to complete the K-lines before a picking run; false when the run is abandoned.
  virtual bool CompleteDataBeforePicking() = 0;

  // Web pages: an information page of the current stock (title UTF-8, page word "zx_%03d"), a
  // page of the web server, a new frame of the web view template (null: none).
  virtual void OpenInfoPage(const std::string& titleUtf8, const std::string& pageWord) = 0;
  virtual void OpenWebView(const std::string& titleUtf8, const std::string& page) = 0;
  virtual CChildFrame* OpenWebFrame() = 0;
};
