#pragma once
// The quote board widget: the grid over the document's rows and the page-tab bar. Thin over
// reportpage.h; the shell puts it into an MDI child and wires the page requests to the session.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quoteboard/boardstate.h"
#include "quoteboard/reportpage.h"
#include "controls/grid/quoteboardlink.h"
#include "controls/pagewnd/pagewnd.h"

class CGridCtrl;
class IKeyboardWizard;
class IStockRangeSource;
class CReportScrollBar;
class QFont;
class QMenu;
class QPrinter;
class QTimer;

// Window messages the board sends or serves, carried as direct calls.
enum ReportViewMessage {
  MSG_KBWIZARD_SHORTCODE = 0x404,
  MSG_REPORT_SCROLL_ROW = 0x405,
  MSG_SETTINGS_CHANGED = 0x408,
  MSG_REPORT_REFILL = 0x40A,
  MSG_COLUMN_DELETE = 0x40B,
  MSG_COLUMN_COMMAND = 0x40C,
  MSG_RUN_SHORTCODE = 0x464,
  MSG_NINE_SET_MARKET = 0x4C9,
  MSG_NINESHOW_DATA = 0x4CA,
};

// What the board asks of the windows around it. Every default does nothing, so a board without
// a shell (tests, the render tool) works.
class IReportHost {
 public:
  virtual ~IReportHost() = default;
  // MSG_SHOW_STOCK_CHART: lParam = kind * 10 + period key (0 keeps the chart's period).
  virtual void ShowStockChart(const std::string& /*code*/, int /*lParam*/) {}
  // Short codes 81..89: the nine-pane ranking opened with MSG_NINE_SET_MARKET (wParam the code).
  virtual void OpenNineShow(int /*shortCode*/) {}
  // Short codes 91..99, 991: a command for the active technical-analysis view.
  virtual void ChartCommand(int /*command*/) {}
  // Every fifth tick: the document's periodic work and MSG_NINESHOW_DATA to the nine panes.
  virtual void PeriodicWork() {}
  // The keyboard wizard started with a typed character; false when nothing was chosen. A chosen
  // stock comes with its kind (a Shanghai index and a Shenzhen share may share a code); anything
  // else (a short code, an indicator name) with stockKind -1.
  virtual bool RunKeyboardWizard(char /*first*/, bool /*letter*/, std::string& /*chosen*/, int& /*stockKind*/) {
    return false;
  }
  // The wizard of the dialogs the board opens (its stock chooser); none: typing there does nothing.
  virtual IKeyboardWizard* DialogWizard() { return nullptr; }
  // The main frame's option "键盘精灵返回报价牌".
  virtual bool WizardReturnsToBoard() { return false; }
  // F10: the base information of the document's current stock.
  virtual void ShowBaseInfo() {}
  // The 10-byte subscription entries of the watch-list page.
  virtual void SendSelfStocks(const std::vector<StockCodeEntry>& /*entries*/) {}
  // The name of a new condition-result list; false: cancelled.
  virtual bool AskConditionName(std::string& /*gbkName*/) { return false; }
  // The formula-column dialog over record (editing an existing definition or not); true on OK
  // with the record filled.
  virtual bool RunFormulaColumnDialog(CustomColumnRecord& /*record*/, bool /*existing*/) { return false; }
  // The recompute dialog over an existing formula column (every stock kind, up to now).
  virtual void RecalcFormulaColumn(const CustomColumnRecord& /*record*/) {}
  virtual void SendCloudStock(const std::string& /*code*/, int /*kind*/, int /*add*/) {}
};

class CPlimoReportView : public QWidget, public IQuoteBoardLink {
  Q_OBJECT

 public:
  explicit CPlimoReportView(QWidget* parent = nullptr);
  ~CPlimoReportView() override;

  // Set-up after the document has loaded its stores: columns of the current set, the page the
  // state was left on. The state outlives the board (the frame's); without one the board keeps
  // its own.
  int InitReport(CPlimoDoc* doc, CBoardState* state = nullptr);
  // The rows, page, column sets, page maps, open sector and condition list it shows; valid
  // after InitReport.
  CBoardState& State() const { return *m_state; }
  void SetHost(IReportHost* host) { m_host = host ? host : &m_noHost; }
  // Switches to a tab and fills its rows; on tab 10 pickResult shows the latest pick result.
  void ShowPage(int tab, bool pickResult = false, bool scrollToSector = false);
  int CurrentTab() const { return m_nTab; }
  int GetPageRowCount() const;
  int GetPageStockCount(int tab) const;
  bool ShowStock(const char* code, int kind);
  // The page's rows for other views: the chart view's PgUp/PgDn walks them. Grid rows count
  // from 1 (row r is index r - 1); GetPageRowCount() is the number of rows.
  // The record of grid row r; false (and nullptr) outside 1..GetPageRowCount() or for an
  // unused row.
  bool GetRowRecord(int row, StockRecord** out) const;
  // Code and kind of grid row r; false as for GetRowRecord, or for a row without a code.
  bool GetRowStock(int row, std::string* code, int* kind) const;
  // Index from 0 of the first of the page's rows holding code, and kind unless kind is -1 (a
  // Shanghai index and a Shenzhen share may share a code); false when the page lacks it.
  bool FindRowByCode(const char* code, int32_t* index, int kind = -1) const;
  void RunShortCode(const std::string& text);
  // A typed character for the keyboard wizard (the main frame's WM_CHAR, when the shell routes it
  // here): 1 when the board took the character.
  int OnTypedKey(char c);
  // Keys the board takes before the grid (PreTranslateMessage); true when consumed.
  bool OnBoardKey(int key, Qt::KeyboardModifiers mods);
  // The keys OnBoardKey acts on that the frame's accelerators also name: the board keeps them.
  static bool TakesOwnKey(int key, Qt::KeyboardModifiers mods);
  // Menu and message commands (OnCmdMsg and the command handlers).
  void OnCommand(int id);
  // Ctrl+F6 through the main frame: the parameters of set 0's first formula column.
  void EditFormulaColumn();
  // Ctrl+F6 has a formula column of column set 0 to edit (shown, with its formula stored).
  bool CanEditFormulaColumn();
  // Recomputes every formula column of column set 0 through the host; the columns recomputed.
  int RecalcFormulaColumns();
  // Tool commands: ID_GRID_FONT the grid's font, ID_CHOOSE_STOCK the stock chooser, ID_DELAYED_ENTER one Enter 100 ms later
  // (timer 899), ID_PRINT/ID_PRINT_DIRECT print with or without the printer dialog, ID_PRINT_PREVIEW print preview.
  // False for any other id.
  bool OnToolCommand(int id);
  // Timer 899: the posted Enter opens the focus row's chart.
  void OnEnterTimer();
  bool EnterTimerRunning() const;
  // Prints the page's rows (header and footer from the grid); false when the printer failed.
  bool PrintBoard(QPrinter& printer);
  // The modal runs of the tool commands; tests answer through them. Defaults: the font dialog,
  // the stock chooser in single-choice mode, the printer dialog (ask) or the default printer.
  std::function<bool(QFont&)> runFontDialog;
  std::function<bool(std::string& code, int& kind)> runStockChooser;
  std::function<bool(QPrinter&, bool ask)> preparePrinter;
  // Messages of ReportViewMessage.
  int OnMessage(int msg, intptr_t wParam, intptr_t lParam);

  // List pages.
  // The watch-list group the board shows: profile value "ChooseId" of section "PLIMO" ("自选股",
  // every watched stock, when unset), the value the page-tab bar's list menu reads and writes too,
  // so a list chosen there is the one the board shows.
  std::string WatchGroupName() const;
  void SetWatchGroupName(const std::string& gbkName);
  // The watch-list group unless one is named.
  void ShowWatchListPage(const std::string& gbkGroup = {});
  bool ShowConditionPage(const std::string& gbkName);
  void ShowPickResultPage();
  void ShowConditionListPage();
  void AddToWatchList(const char* code, int kind);
  void AddToWatchListQuiet(const char* code, int kind);
  void AddToWatchGroup(const char* code, int kind, int commandId);
  bool IsInWatchList(const char* code, int kind) const;
  void AddToSector(int sectorIndex);
  void OnDeleteFromPage();
  void OnNewConditionBlock();
  void OnDeleteConditionBlock();

  // Columns.
  void ShowColumnSet(int set);
  int CurrentColumnSet() const;
  void OnColumnGroup(int command);
  void OnSwitchQuoteFinance();
  void ApplyColumnChoice(int id);
  void OnColumnCommand(int wParam, const std::string& formulaName);
  void OnUpdateColumns();
  void SaveColumnWidths();
  void ApplyColumnWidths();
  int ColumnIndexOfId(int id) const;
  // The popup menus as they would open for the clicked cell (row, column); nullptr when none.
  QMenu* BuildColumnMenu(int column);
  QMenu* BuildContextMenu(int row);
  void SetClickedCell(int row, int column) { m_cellClicked = {row, column}; }
  const BoardMenuEnables& MenuEnables() const { return m_menuEnables; }

  // The one-second refresh; the QTimer calls it, tests call it directly.
  void OnRefreshTimer();
  void AutoPageTurn();
  bool m_bAutoPageTurn = false;
  void SetPageRequestSender(std::function<void(const ReportPageRequest&)> send) { m_send = std::move(send); }
  void SetServerOrder(std::vector<std::string> codes) { m_serverOrder = std::move(codes); }
  // Short codes 81..89 (the nine-pane ranking) and the five-second beat go to the shell; either
  // handler is called besides the host's method.
  void SetNineShowHandler(std::function<void(int)> handler) { m_nineShow = std::move(handler); }
  void SetFiveSecondWork(std::function<void()> work) { m_fiveSecondWork = std::move(work); }
  void ApplyServerOrder();
  void SortByColumn();
  CGridCtrl* Grid() const { return m_pGrid; }
  // The lines between the grid's cells (tool button 101's "行情报价牌画线").
  bool GridLines() const;
  void SetGridLines(bool shown);
  CPageWnd* PageBar() const { return m_pPageWnd; }
  CReportScrollBar* ColumnScrollBar() const { return m_pScrollBar; }
  // The column scroll bar's actions (SB_LINELEFT .. SB_THUMBTRACK; thumb for SB_THUMBTRACK):
  // steps of the grid's scrollable columns, then the bar's position and the focus column.
  void OnHScroll(int code, int thumb = 0);
  // Keys (kind prefix + code) of the page's rows: stock picking's range 3000, through the
  // board's stock range source.
  std::vector<std::string> CurrentPageKeys() const;
  // The document's lists and this board's page, for stock picking's ranges; null before
  // InitReport.
  IStockRangeSource* RangeSource() const { return m_rangeSource.get(); }

  // IQuoteBoardLink
  void SendPageRequest(int flag) override;
  int ShowSectorPage(CPlimoDoc* doc, const std::string& sectorCode, int setOpenRow) override;
  void SetCurrentRow(int row) override { m_nCurrentRow = row; }
  void StepHorizontal(int right) override;

  int m_nShMarket = 1, m_nSzMarket = 1;
  bool m_bWideRequest = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RunColumnCommand(int wParam, const std::string& formulaName);
  // Page bar and column scroll bar.
  class PageHost;
  void CreatePageBar();
  void LayoutChildren();
  void ResetColumnScroll();
  void SelectTab(int tab);
  void RefocusFirstVisibleColumn();
  void BuildColumns();
  void ApplySelectionColours();
  void SetColumnFromId(int column, int id);
  void EndListFill(int listed, int filled, int extraRows, bool recomputeScroll);
  void SetGridRows(int dataRows, int gridRows);
  void SetTabText(int tab, const std::string& gbk);
  void OpenRowChart(int row);
  void ClearSortToCodeOrder();
  void RankKind(int kind, int columnId);
  void ShowMarketPage(int tab, int kind);
  ReportRowRecord* ClickedRecord() const;

  CPlimoDoc* m_doc = nullptr;
  CBoardState* m_state = nullptr;
  std::unique_ptr<CBoardState> m_ownState;
  CGridCtrl* m_pGrid = nullptr;
  CPageWnd* m_pPageWnd = nullptr;
  CReportScrollBar* m_pScrollBar = nullptr;
  std::unique_ptr<IPageWndHost> m_pageHost;
  QSize m_laidOutSize;
  QTimer* m_pTimer = nullptr;
  QTimer* m_pEnterTimer = nullptr;  // 899
  IReportHost m_noHost;
  IReportHost* m_host = &m_noHost;
  CBoardTimerClock m_clock;
  std::unique_ptr<IStockRangeSource> m_rangeSource;
  std::function<void(const ReportPageRequest&)> m_send;
  std::vector<std::string> m_serverOrder;
  std::function<void(int)> m_nineShow;
  std::function<void()> m_fiveSecondWork;
  BoardMenuEnables m_menuEnables;
  struct {
    int row = -1, column = -1;
  } m_cellClicked;
  int m_nTab = 0;
  // Each tab's own sort (column id, -1 none; ascending), kept while another tab is shown.
  struct TabSort {
    int columnId = -1;
    bool ascending = false;
  };
  TabSort m_tabSort[REPORT_TAB_COUNT];
  int m_nRowCount = 0;
  int m_nPageStockCount = 0;  // the stock table's count of the market page's kind when it was filled
  int m_nCurrentRow = 0;
  int m_nGridRows = 0;
  int m_nQuoteFinanceStep = 0;
  bool m_bShanghaiNext = true;  // short code 7 alternates the two main indices
  int32_t m_nPageType = -1, m_nPageKind = -1, m_nPageSector = -1;
};
