#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QFontMetrics>
#include <QFileInfo>
#include <QPrinter>
#include <QMenu>
#include <functional>
#include <map>
#include <memory>

#include "controls/board_fixture.h"
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"
#include "datastore/block_fixture.h"
#include "datastore/files/conditionblock.h"
#include "datastore/prompt_recorder.h"
#include "datastore/quotes/customcolumn.h"
#include "picking/alarmstore.h"
#include "platform/commandids.h"
#include "quoteboard/conditionlists.h"
#include "quoteboard/reportview.h"

namespace {

struct RecordingHost : IReportHost {
  void ShowStockChart(const std::string& code, int lParam) override { charts.push_back(code + "/" + std::to_string(lParam)); }
  void OpenNineShow(int code) override { nine.push_back(code); }
  void ChartCommand(int command) override { commands.push_back(command); }
  void PeriodicWork() override { ++work; }
  bool RunKeyboardWizard(char first, bool letter, std::string& chosen, int& kind) override {
    typed.push_back(std::string(1, first) + (letter ? "L" : "D"));
    chosen = wizardAnswer;
    kind = wizardKind;
    return !chosen.empty();
  }
  void ShowBaseInfo() override { ++baseInfo; }
  bool AskConditionName(std::string& name) override {
    name = conditionName;
    return !name.empty();
  }
  bool RunFormulaColumnDialog(CustomColumnRecord& record, bool existing) override {
    formulaDialogs.push_back(zv::FieldString(record.formulaName, sizeof record.formulaName) + (existing ? "/old" : "/new"));
    record.params[0] = formulaParam;
    return formulaParam != 0;
  }
  void RecalcFormulaColumn(const CustomColumnRecord& record) override {
    recalculated.push_back(zv::FieldString(record.formulaName, sizeof record.formulaName) + "/" + std::to_string(record.id));
  }
  std::vector<std::string> formulaDialogs, recalculated;
  float formulaParam = 0;
  std::vector<std::string> charts, typed;
  std::vector<int> nine, commands;
  int work = 0, baseInfo = 0;
  std::string wizardAnswer, conditionName;
  int wizardKind = -1;
};

std::vector<std::string> RowCodes(const CBoardState& state, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(state.m_hReportRows[i].code);
  return out;
}

class BoardView : public ::testing::Test {
 protected:
  void Open() {
    view = std::make_unique<CPlimoReportView>();
    view->SetHost(&host);
    view->resize(800, 500);
    ASSERT_EQ(view->InitReport(&f.doc, &f.state), 0);
  }
  zvtest::BoardFixture f;
  zvtest::PromptRecorder prompts;
  RecordingHost host;
  std::unique_ptr<CPlimoReportView> view;
};

TEST_F(BoardView, ShortCodesOpenChartsRankingsNinePanesAndChartPeriods) {
  const int a = f.Add("600001", KIND_SH_A), b = f.Add("600002", KIND_SH_A);
  f.Add("000001", KIND_SZ_A);
  f.Add("000001", KIND_SH_INDEX);
  f.Stock(a)->volume = 5;
  f.Stock(b)->volume = 50;
  Open();

  view->RunShortCode("3");
  view->RunShortCode("7");
  view->RunShortCode("7");
  ASSERT_EQ(host.charts.size(), 3u);
  EXPECT_EQ(host.charts[0], f.doc.IndexSymbol(0) + "/1");
  EXPECT_EQ(host.charts[1], f.doc.IndexSymbol(0) + "/1");  // the first 7 is Shanghai
  EXPECT_EQ(host.charts[2], f.doc.IndexSymbol(1) + "/31");

  view->RunShortCode("89");
  view->RunShortCode("91");
  view->RunShortCode("991");
  EXPECT_EQ(host.nine, std::vector<int>{89});
  EXPECT_EQ(host.commands, (std::vector<int>{ID_KV_MIN1_KLINE, ID_KV_MULTI_DAY}));

  view->RunShortCode("63");  // Shenzhen A
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_SZ);
  view->RunShortCode("11");  // Shanghai A by volume, largest first
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_SH);
  EXPECT_EQ(RowCodes(f.state, 2), (std::vector<std::string>{"600002", "600001"}));
  EXPECT_EQ(view->Grid()->GetSortColumn(), view->ColumnIndexOfId(5008));
  EXPECT_FALSE(view->Grid()->GetSortAscending());

  // Escape restores code order and clears the sort; a second Escape is still consumed.
  EXPECT_TRUE(view->OnBoardKey(Qt::Key_Escape, Qt::NoModifier));
  EXPECT_EQ(RowCodes(f.state, 2), (std::vector<std::string>{"600001", "600002"}));
  EXPECT_EQ(view->Grid()->GetSortColumn(), -1);
  EXPECT_TRUE(view->OnBoardKey(Qt::Key_Escape, Qt::NoModifier));

  // Enter opens the focus row's chart keeping the chart's period.
  view->Grid()->SetFocusRow(2);
  EXPECT_TRUE(view->OnBoardKey(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(host.charts.back(), "600002/10");
  EXPECT_EQ(f.doc.m_curStockCode, "600002");
}

TEST_F(BoardView, ARightClickPutsTheFocusOnTheRowItsMenuActsOn) {
  for (const char* code : {"600001", "600002", "600003", "600004"}) f.Add(code, KIND_SH_A);
  Open();
  view->show();
  CGridCtrl* grid = view->Grid();
  grid->SetFocusRow(1);
  GridRect cell;
  ASSERT_TRUE(grid->GetCellRect(3, 4, cell));
  // The menu opens modally: closed again as soon as it is up.
  QTimer::singleShot(0, [] {
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier,
                    QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  EXPECT_EQ(grid->GetFocusRow(), 3);
}

TEST_F(BoardView, F8TheKeyboardWizardAndTheAutomaticPageTurn) {
  f.Add("600001", KIND_SH_A);
  f.Add("900901", KIND_SH_B);
  f.Add("000001", KIND_SH_INDEX);
  f.Add("000001", KIND_SZ_A);
  Open();
  EXPECT_TRUE(view->OnBoardKey(Qt::Key_F8, Qt::NoModifier));
  EXPECT_EQ(view->m_nShMarket, 2);
  EXPECT_EQ(view->GetPageRowCount(), 1);

  // Typed characters reach the wizard upper-cased; a two-digit answer is a short code.
  host.wizardAnswer = "61";
  EXPECT_EQ(view->OnTypedKey('6'), 1);
  EXPECT_EQ(view->m_nShMarket, 1);
  host.wizardAnswer = "600001";
  host.wizardKind = KIND_SH_A;
  EXPECT_EQ(view->OnTypedKey('a'), 1);
  EXPECT_EQ(host.typed, (std::vector<std::string>{"6D", "AL"}));
  EXPECT_EQ(host.charts.back(), "600001/11");  // the intraday chart
  // The kind is the wizard's entry's: the Shenzhen share, not the Shanghai index of that code.
  host.wizardAnswer = "000001";
  host.wizardKind = KIND_SZ_A;
  EXPECT_EQ(view->OnTypedKey('0'), 1);
  EXPECT_EQ(host.charts.back(), "000001/41");
  EXPECT_EQ(f.doc.m_curStockKind, KIND_SZ_A);
  // An indicator name of four letters is no stock.
  const size_t charts = host.charts.size();
  host.wizardAnswer = "MACD";
  host.wizardKind = -1;
  EXPECT_EQ(view->OnTypedKey('m'), 1);
  EXPECT_EQ(host.charts.size(), charts);
  host.wizardAnswer = "10";
  EXPECT_EQ(view->OnTypedKey('1'), 1);
  EXPECT_EQ(host.baseInfo, 1);
  EXPECT_EQ(view->OnTypedKey('+'), 0);

  // Ctrl+PgDn switches the page turn on; every page change switches it off.
  EXPECT_TRUE(view->OnBoardKey(Qt::Key_PageDown, Qt::ControlModifier));
  EXPECT_TRUE(view->m_bAutoPageTurn);
  view->ShowPage(REPORT_TAB_SZ);
  EXPECT_FALSE(view->m_bAutoPageTurn);

  // The periodic work runs on the first tick and every fifth after it.
  for (int i = 0; i < 11; ++i) view->OnRefreshTimer();
  EXPECT_EQ(host.work, 3);
}

TEST_F(BoardView, ColumnSetsCtrlWChoicesAndWidthsSurviveARestart) {
  f.Add("600001", KIND_SH_A);
  Open();
  EXPECT_EQ(view->Grid()->GetColumnCount(), 25);
  std::vector<int> counts;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(view->OnBoardKey(Qt::Key_W, Qt::ControlModifier));
    counts.push_back(view->Grid()->GetColumnCount());
  }
  EXPECT_EQ(counts, (std::vector<int>{13, 16, 13, 25}));
  EXPECT_EQ(view->CurrentColumnSet(), 0);

  // No picker outside set 0 or over the fixed columns.
  view->ShowColumnSet(1);
  EXPECT_EQ(view->BuildColumnMenu(5), nullptr);
  view->ShowColumnSet(0);
  EXPECT_EQ(view->BuildColumnMenu(1), nullptr);

  // Right of the last column: add 5026; on a middle column: replace with 5030; last: delete.
  std::unique_ptr<QMenu> menu(view->BuildColumnMenu(-1));
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->actions().back()->data().toInt(), 181);
  EXPECT_EQ(menu->actions().back()->text(), QString::fromUtf8("恢复所有列"));
  {  // the quote submenu speaks the picker's captions, not the header's
    QMenu* quotes = menu->actions().front()->menu();
    ASSERT_TRUE(quotes);
    std::map<int, QString> texts;
    for (QAction* a : quotes->actions()) texts[a->data().toInt()] = a->text();
    EXPECT_EQ(texts[5002 - 4802], QString::fromUtf8("股票名称"));
    EXPECT_EQ(texts[5004 - 4802], QString::fromUtf8("开盘"));
    EXPECT_EQ(texts[5008 - 4802], QString::fromUtf8("总手数"));
    EXPECT_EQ(texts[5005 - 4802], QString::fromUtf8("最高"));
  }
  view->OnCommand(5026 - 4802);
  EXPECT_EQ(view->Grid()->GetColumnCount(), 26);
  EXPECT_EQ(view->Grid()->GetColumnId(25), 5026);
  menu.reset(view->BuildColumnMenu(4));
  view->OnCommand(5030 - 4802);
  EXPECT_EQ(view->Grid()->GetColumnId(4), 5030);
  menu.reset(view->BuildColumnMenu(25));
  EXPECT_EQ(menu->actions().back()->data().toInt(), 180);
  prompts.answerYes = false;
  view->OnCommand(180);
  EXPECT_EQ(view->Grid()->GetColumnCount(), 26);  // No keeps the column
  menu.reset(view->BuildColumnMenu(25));
  prompts.answerYes = true;
  view->OnCommand(180);
  EXPECT_EQ(view->Grid()->GetColumnCount(), 25);
  view->Grid()->SetColumnWidth(6, 123);
  menu.reset();
  view.reset();  // closing saves the widths

  ASSERT_TRUE(f.doc.WriteSettings());
  CPlimoDoc again;
  ASSERT_TRUE(again.ReadSettings());
  CPlimoReportView next;
  next.resize(800, 500);
  ASSERT_EQ(next.InitReport(&again), 0);
  ASSERT_EQ(next.Grid()->GetColumnCount(), 25);
  EXPECT_EQ(next.Grid()->GetColumnId(4), 5030);
  EXPECT_EQ(next.Grid()->GetColumnWidth(6), 123);
  next.OnCommand(181);  // restore
  EXPECT_EQ(next.Grid()->GetColumnId(4), kDefaultReportColumnIds[4]);
}

// The share and finance sets show whole captions; a set left shown by an earlier session comes
// back only where base information makes it more than a page of 0.00, and Ctrl+W steps on from
// the set shown.
TEST_F(BoardView, FinanceSetsShowWholeCaptionsAndReopenOnlyOverBaseInformation) {
  const int stock = f.Add("600001", KIND_SH_A);
  Open();
  const QFontMetrics metrics(view->Grid()->GetGridFont());
  for (int set = 1; set < 4; ++set) {
    view->ShowColumnSet(set);
    for (int c = 3; c < view->Grid()->GetColumnCount(); ++c) {
      const QString caption = zv::UiText(view->Grid()->GetItemText(0, c));
      EXPECT_GT(view->Grid()->GetColumnWidth(c), metrics.horizontalAdvance(caption)) << set << " " << caption.toStdString();
    }
  }
  // Ctrl+W twice: the finance set, kept in the settings for the next session.
  view->ShowColumnSet(0);
  ASSERT_TRUE(view->OnBoardKey(Qt::Key_W, Qt::ControlModifier));
  ASSERT_TRUE(view->OnBoardKey(Qt::Key_W, Qt::ControlModifier));
  ASSERT_EQ(view->CurrentColumnSet(), 2);
  view.reset();
  struct Case {
    bool baseInfo;
    int opensOn, afterCtrlW;
  } cases[] = {{false, 0, 1}, {true, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseInfo);
    if (c.baseInfo) {
      ASSERT_NE(f.Base(stock), nullptr);
    }
    f.doc.m_sysCfg.reportLayout.currentColumnSet = 2;
    Open();
    EXPECT_EQ(view->CurrentColumnSet(), c.opensOn);
    ASSERT_TRUE(view->OnBoardKey(Qt::Key_W, Qt::ControlModifier));
    EXPECT_EQ(view->CurrentColumnSet(), c.afterCtrlW);
    view.reset();
  }
}

TEST_F(BoardView, ConditionPageSavesShowsShrinksAndDeletesLists) {
  f.Add("600001", KIND_SH_A);
  f.Add("000002", KIND_SZ_A);
  f.Add("600003", KIND_SH_A);
  StockListItem picked[3] = {};
  std::snprintf(picked[0].code, sizeof picked[0].code, "600003");
  picked[0].kind = KIND_SH_A;
  std::snprintf(picked[1].code, sizeof picked[1].code, "000002");
  picked[1].kind = KIND_SZ_A;
  std::snprintf(picked[2].code, sizeof picked[2].code, "000009");
  picked[2].kind = KIND_SZ_A;
  f.doc.m_pickedStocks.assign(picked, picked + 3);
  Open();

  view->ShowPage(REPORT_TAB_CONDITION, true);
  EXPECT_EQ(view->GetPageRowCount(), 2);  // the missing stock gets no row
  EXPECT_EQ(RowCodes(f.state, 2), (std::vector<std::string>{"600003", "000002"}));

  host.conditionName = "mine";
  view->OnCommand(ID_NEW_CONDITION_BLOCK);
  ASSERT_NE(FindConditionBlock(f.doc, "mine"), nullptr);
  EXPECT_EQ(view->PageBar()->PageText(REPORT_TAB_CONDITION), "mine");

  view->ShowPage(REPORT_TAB_SH);
  view->ShowPage(REPORT_TAB_CONDITION);
  ASSERT_EQ(view->GetPageRowCount(), 2);
  std::unique_ptr<QMenu> menu(view->BuildContextMenu(1));
  EXPECT_TRUE(view->MenuEnables().deleteFromPage);
  EXPECT_TRUE(view->MenuEnables().deleteCondition);
  const std::string first = f.state.m_hReportRows[0].code;
  view->OnCommand(ID_DELETE_FROM_PAGE);  // delete the clicked row from the list
  EXPECT_EQ(view->GetPageRowCount(), 1);
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(ConditionListPath("mine"), bytes));
  EXPECT_EQ(ParseConditionList(bytes).size(), 1u);
  EXPECT_NE(std::string(ParseConditionList(bytes)[0].code), first);

  // Stock picking's ranges: 3000 is the board's page, 2000 + i the i-th condition list.
  std::vector<StockListItem> range;
  StockRangeItem pageRange{};
  pageRange.code = 3000;
  ExpandStockRange(&f.doc, {pageRange}, range, view->RangeSource());
  ASSERT_EQ(range.size(), 1u);
  EXPECT_EQ(std::string(range[0].code), std::string(f.state.m_hReportRows[0].code));
  StockRangeItem listRange{};
  listRange.code = 2000;
  ExpandStockRange(&f.doc, {listRange}, range, view->RangeSource());
  EXPECT_EQ(range.size(), 1u);

  menu.reset();
  view->OnCommand(126);
  EXPECT_EQ(FindConditionBlock(f.doc, "mine"), nullptr);
  EXPECT_EQ(view->GetPageRowCount(), 0);
  EXPECT_EQ(f.state.m_szCurCondition, ConditionIndexName());
  EXPECT_TRUE(zv::FileExists(ConditionListPath("mine")));
  view.reset();
}

// A list named as the index's own file would be written over the index and lose every list:
// the board's save refuses that name in any case, and the lists and their index stay.
TEST_F(BoardView, AListNamedAsTheIndexFileIsRefusedAndTheIndexStays) {
  f.Add("600001", KIND_SH_A);
  StockListItem picked{};
  std::snprintf(picked.code, sizeof picked.code, "600001");
  picked.kind = KIND_SH_A;
  f.doc.m_pickedStocks = {picked};
  Open();
  view->ShowPage(REPORT_TAB_CONDITION, true);
  host.conditionName = "mine";
  view->OnCommand(ID_NEW_CONDITION_BLOCK);
  ASSERT_NE(FindConditionBlock(f.doc, "mine"), nullptr);
  std::string index;
  ASSERT_TRUE(zv::ReadWholeFile(ConditionIndexPath(), index));

  for (const char* name : {"条件选股.DAT", "条件选股.dat", "条件选股.dAt"}) {
    SCOPED_TRACE(name);
    prompts.asked.clear();
    host.conditionName = zv::Utf8ToGbk(name);
    view->ShowPage(REPORT_TAB_CONDITION, true);
    view->OnCommand(ID_NEW_CONDITION_BLOCK);
    std::string now;
    ASSERT_TRUE(zv::ReadWholeFile(ConditionIndexPath(), now));
    EXPECT_EQ(now, index);
    EXPECT_EQ(f.doc.m_conditionBlocks.size(), 1u);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(zv::GbkToUtf8(prompts.asked[0]), "条件选股为系统采用专用名字！请选择其它名字！");
  }
  std::vector<CConditionBlock*> read;
  ASSERT_TRUE(ReadConditionBlocks(read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->m_strName, "mine");
  EXPECT_EQ(read[0]->m_items.size(), 1u);
  for (CConditionBlock* b : read) delete b;
}

// The chart view pages through the board's rows: rows count from 1, indexes from 0, and a
// code shared by a Shanghai index and a Shenzhen share is told apart by kind.
TEST_F(BoardView, RowLookupForTheChartsPaging) {
  f.Add("000001", KIND_SH_INDEX);
  f.Add("000001", KIND_SZ_A);
  f.Add("600003", KIND_SH_A);
  StockListItem picked[3] = {};
  const std::pair<const char*, int> list[3] = {{"600003", KIND_SH_A}, {"000001", KIND_SZ_A}, {"000001", KIND_SH_INDEX}};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(picked[i].code, sizeof picked[i].code, "%s", list[i].first);
    picked[i].kind = list[i].second;
  }
  f.doc.m_pickedStocks.assign(picked, picked + 3);
  Open();
  view->ShowPage(REPORT_TAB_CONDITION, true);
  ASSERT_EQ(view->GetPageRowCount(), 3);
  std::vector<std::pair<std::string, int>> rows;
  for (int r = 1; r <= view->GetPageRowCount(); ++r) {
    std::string code;
    int kind = -1;
    ASSERT_TRUE(view->GetRowStock(r, &code, &kind)) << r;
    rows.emplace_back(code, kind);
  }
  int32_t at = -1;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(view->FindRowByCode(rows[i].first.c_str(), &at, rows[i].second)) << i;
    EXPECT_EQ(at, i);
  }
  ASSERT_TRUE(view->FindRowByCode("000001", &at));  // without a kind: the first row holding the code
  EXPECT_LT(at, 3);
  EXPECT_EQ(rows[static_cast<size_t>(at)].first, "000001");
  EXPECT_FALSE(view->FindRowByCode("000001", &at, KIND_SZ_B));
  EXPECT_FALSE(view->FindRowByCode("600004", &at));
  EXPECT_FALSE(view->FindRowByCode("", &at));

  StockRecord* rec = nullptr;
  const int outside[] = {0, -1, 4, 1000};
  for (int r : outside) {
    EXPECT_FALSE(view->GetRowRecord(r, &rec)) << r;
    EXPECT_EQ(rec, nullptr);
    EXPECT_FALSE(view->GetRowStock(r, nullptr, nullptr)) << r;
  }
  ASSERT_TRUE(view->GetRowRecord(3, &rec));
  EXPECT_EQ(zv::FieldString(rec->code, sizeof rec->code), rows[2].first);

  // A market page: the rows follow the page after a switch.
  view->ShowPage(REPORT_TAB_SH);
  EXPECT_EQ(view->GetPageRowCount(), 1);
  ASSERT_TRUE(view->FindRowByCode("600003", &at));
  EXPECT_EQ(at, 0);
  EXPECT_FALSE(view->FindRowByCode("000001", &at));
}

TEST_F(BoardView, ToolCommandsFontChooserDelayedEnterAndPrinting) {
  f.Add("600001", KIND_SH_A);
  f.Add("000002", KIND_SZ_A);
  f.Add("000003", KIND_SZ_A);
  Open();

  // ID_GRID_FONT: the chosen font becomes the grid's and the rows grow to it; Cancel changes nothing.
  const int rowHeight = view->Grid()->GetRowHeight(1);
  const QFont before = view->Grid()->GetGridFont();
  QFont offered;
  view->runFontDialog = [&](QFont& font) {
    offered = font;
    font.setPixelSize(40);
    return true;
  };
  view->OnCommand(ID_GRID_FONT);
  EXPECT_EQ(offered, before);  // the dialog starts from the grid's font
  EXPECT_EQ(view->Grid()->GetGridFont().pixelSize(), 40);
  EXPECT_GT(view->Grid()->GetRowHeight(1), rowHeight);
  view->runFontDialog = [](QFont& font) {
    font.setPixelSize(8);
    return false;
  };
  view->OnCommand(ID_GRID_FONT);
  EXPECT_EQ(view->Grid()->GetGridFont().pixelSize(), 40);

  // ID_CHOOSE_STOCK: the chosen stock is shown on its market page and focused; Cancel stays.
  view->runStockChooser = [](std::string& code, int& kind) {
    code = "000003";
    kind = KIND_SZ_A;
    return true;
  };
  view->OnCommand(ID_CHOOSE_STOCK);
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_SZ);
  ASSERT_GE(view->Grid()->GetFocusRow(), 1);
  EXPECT_STREQ(f.state.m_hReportRows[view->Grid()->GetFocusRow() - 1].code, "000003");
  view->runStockChooser = [](std::string&, int&) { return false; };
  view->OnCommand(ID_CHOOSE_STOCK);
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_SZ);

  // ID_DELAYED_ENTER: timer 899 posts one Enter, which opens the focus row's chart.
  EXPECT_FALSE(view->EnterTimerRunning());
  view->OnCommand(ID_DELAYED_ENTER);
  EXPECT_TRUE(view->EnterTimerRunning());
  EXPECT_TRUE(host.charts.empty());
  view->OnEnterTimer();
  EXPECT_FALSE(view->EnterTimerRunning());
  EXPECT_EQ(host.charts, std::vector<std::string>{"000003/40"});

  // Printing: ID_PRINT asks for the printer, ID_PRINT_DIRECT does not; both print the page's rows.
  std::vector<bool> asked;
  std::vector<QString> texts;
  view->Grid()->SetPrintTextLog(&texts);
  const QString pdf = QString::fromStdString(f.root.file("board.pdf"));
  view->preparePrinter = [&](QPrinter& printer, bool ask) {
    asked.push_back(ask);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return asked.size() < 3;
  };
  view->OnCommand(ID_PRINT);
  EXPECT_GT(QFileInfo(pdf).size(), 0);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(std::find(texts.begin(), texts.end(), view->windowTitle()), texts.end());
  QFile::remove(pdf);
  view->OnCommand(ID_PRINT_DIRECT);
  EXPECT_TRUE(QFileInfo::exists(pdf));
  QFile::remove(pdf);
  view->OnCommand(ID_PRINT);  // the printer dialog cancelled
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_EQ(asked, (std::vector<bool>{true, false, true}));
}

// The focus row and the sort column take the settings' highlight colour (the grid's own pale
// fill left the light code and name text unreadable), and follow a change of the settings.
TEST_F(BoardView, SelectionFillFollowsTheSettingsHighlight) {
  f.Add("600001", KIND_SH_A);
  uint32_t* c = f.doc.m_sysCfg.colors.colors;
  c[16] = 0x800000;
  Open();
  EXPECT_EQ(view->Grid()->m_selectedFillColour, 0x800000u);
  c[16] = 0x404000;
  view->OnMessage(MSG_SETTINGS_CHANGED, 0, 0);
  EXPECT_EQ(view->Grid()->m_selectedFillColour, 0x404000u);
}

// The focus row is marked only while it shows a stock: an empty page draws no highlight bar.
TEST_F(BoardView, FocusRowIsMarkedOnlyOverAStock) {
  Open();
  view->ShowPage(REPORT_TAB_SH);
  ASSERT_EQ(view->GetPageRowCount(), 0);
  const int row = view->Grid()->GetFocusCell().row;
  ASSERT_EQ(row, 1);
  CGridCellData cell;
  view->Grid()->FillCell(cell, row, 2);
  EXPECT_FALSE(cell.state & GVIS_SELECTED);

  f.Add("600001", KIND_SH_A);
  view->ShowPage(REPORT_TAB_SZ);
  view->ShowPage(REPORT_TAB_SH);
  ASSERT_EQ(view->GetPageRowCount(), 1);
  ASSERT_TRUE(view->Grid()->FillCell(cell, view->Grid()->GetFocusCell().row, 2));
  EXPECT_TRUE(cell.state & GVIS_SELECTED);
}

// Ctrl+F6: the parameters of set 0's formula column, only while set 0 shows and the column's
// record is in use.
TEST_F(BoardView, CtrlF6EditsTheFormulaColumnsParameters) {
  f.Add("600001", KIND_SH_A);
  f.doc.m_pCustomColumnTable = std::make_unique<CCustomColumnTable>(&f.doc);
  std::memcpy(f.doc.m_sysCfg.reportLayout.columnIds, kDefaultReportColumnIds, sizeof kDefaultReportColumnIds);
  f.doc.m_sysCfg.reportLayout.columnIds[6] = 9003;
  CustomColumnRecord& rec = f.doc.m_sysCfg.reportLayout.customColumns[3];
  rec.id = 9003;
  rec.inUse = 1;
  std::snprintf(rec.formulaName, sizeof rec.formulaName, "MACD");
  Open();
  ASSERT_EQ(view->Grid()->GetColumnId(6), 9003);
  EXPECT_TRUE(view->CanEditFormulaColumn());

  host.formulaParam = 26;
  view->EditFormulaColumn();
  EXPECT_EQ(host.formulaDialogs, std::vector<std::string>{"MACD/old"});
  EXPECT_EQ(rec.params[0], 26);
  EXPECT_EQ(view->Grid()->GetColumnId(6), 9003);  // the column stays where it is
  EXPECT_EQ(view->Grid()->GetColumnCount(), 25);

  host.formulaParam = 0;  // Cancel keeps the record
  view->EditFormulaColumn();
  EXPECT_EQ(rec.params[0], 26);
  EXPECT_EQ(host.formulaDialogs.size(), 2u);

  view->ShowColumnSet(1);
  EXPECT_FALSE(view->CanEditFormulaColumn());  // the frame greys Ctrl+F6
  view->EditFormulaColumn();
  EXPECT_EQ(host.formulaDialogs.size(), 2u);
  view->ShowColumnSet(0);
  rec.inUse = 0;  // damaged settings: no record behind the column, so nothing opens
  EXPECT_FALSE(view->CanEditFormulaColumn());
  view->EditFormulaColumn();
  EXPECT_EQ(host.formulaDialogs.size(), 2u);
}

// Recomputing runs the host's recompute dialog once per formula column of set 0 that has a
// record in use; the formula column's header menu offers it.
TEST_F(BoardView, RecomputeRunsEveryFormulaColumnOfSetZero) {
  f.Add("600001", KIND_SH_A);
  f.doc.m_pCustomColumnTable = std::make_unique<CCustomColumnTable>(&f.doc);
  std::memcpy(f.doc.m_sysCfg.reportLayout.columnIds, kDefaultReportColumnIds, sizeof kDefaultReportColumnIds);
  int32_t* ids = f.doc.m_sysCfg.reportLayout.columnIds;
  ids[5] = 9001, ids[6] = 9003, ids[7] = 9004;
  const struct {
    int slot;
    const char* name;
    uint8_t inUse;
  } records[] = {{1, "KDJ", 1}, {3, "MACD", 1}, {4, "GONE", 0}, {6, "ELSE", 1}};  // 9006 is in no column
  for (const auto& r : records) {
    CustomColumnRecord& rec = f.doc.m_sysCfg.reportLayout.customColumns[r.slot];
    rec.id = 9000 + r.slot;
    rec.inUse = r.inUse;
    std::snprintf(rec.formulaName, sizeof rec.formulaName, "%s", r.name);
  }
  Open();
  EXPECT_EQ(view->RecalcFormulaColumns(), 2);
  EXPECT_EQ(host.recalculated, (std::vector<std::string>{"KDJ/9001", "MACD/9003"}));

  std::unique_ptr<QMenu> plain(view->BuildColumnMenu(8));
  ASSERT_TRUE(plain);
  for (QAction* a : plain->actions()) EXPECT_NE(a->text(), QStringLiteral("重新计算指标列"));
  std::unique_ptr<QMenu> menu(view->BuildColumnMenu(6));
  ASSERT_TRUE(menu);
  QAction* recalc = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("重新计算指标列")) recalc = a;
  ASSERT_TRUE(recalc);
  recalc->trigger();
  EXPECT_EQ(host.recalculated.size(), 4u);
}

// Whatever the formula-column command does, it ends by putting the rows into the server order,
// also on the paths that change no column.
TEST_F(BoardView, FormulaColumnCommandAlwaysEndsWithTheServerOrder) {
  f.Add("600001", KIND_SH_A);
  f.Add("600002", KIND_SH_A);
  f.Add("600003", KIND_SH_A);
  Open();
  std::unique_ptr<QMenu> menu(view->BuildColumnMenu(4));  // the clicked column: a plain one
  const struct {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> order;
  } cases[] = {
      {"no custom column table", [&] { view->OnColumnCommand(98887, "MACD"); }, {"600003", "600001", "600002"}},
      {"unknown command", [&] {
         f.doc.m_pCustomColumnTable = std::make_unique<CCustomColumnTable>(&f.doc);
         view->OnColumnCommand(12345, "MACD");
       }, {"600002", "600003", "600001"}},
      {"parameters of a plain column", [&] { view->OnColumnCommand(98888, {}); }, {"600001", "600003", "600002"}},
      {"another column set", [&] {
         view->ShowColumnSet(1);
         view->OnColumnCommand(98887, "MACD");
         view->ShowColumnSet(0);
       }, {"600003", "600002", "600001"}},
      {"dialog cancelled", [&] { view->OnColumnCommand(98887, "MACD"); }, {"600002", "600001", "600003"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view->SetServerOrder(c.order);
    c.run();
    EXPECT_EQ(RowCodes(f.state, 3), c.order);
  }
  EXPECT_EQ(host.formulaDialogs, std::vector<std::string>{"MACD/new"});  // only the last case reached it
}

class BoardLists : public zvtest::BlockFixture {};

TEST_F(BoardLists, WatchAndSectorPagesListTheirStocks) {
  AddStock("600001", KIND_SH_A, 100, 50, {10, 11});
  AddStock("600002", KIND_SH_A, 100, 50, {20, 21});
  AddStock("000001", KIND_SZ_A, 100, 50, {5, 6});
  std::string sector;
  ASSERT_TRUE(Store().AddNewBlock("S1", 0, {Item("600002", KIND_SH_A), Item("000001", KIND_SZ_A)}, &sector));
  ASSERT_TRUE(Store().AddNewBlock("S2", 0, {Item("600001", KIND_SH_A)}));
  Store().SetChooseMark("600001", KIND_SH_A);
  Store().SetChooseMark("000001", KIND_SZ_A);

  RecordingHost host;
  CPlimoReportView view;
  view.SetHost(&host);
  view.resize(800, 500);
  ASSERT_EQ(view.InitReport(&doc), 0);
  view.RunShortCode("06");
  EXPECT_EQ(view.CurrentTab(), REPORT_TAB_WATCH);
  EXPECT_EQ(view.GetPageRowCount(), 2);
  EXPECT_TRUE(view.IsInWatchList("000001", KIND_SZ_A));
  EXPECT_FALSE(view.IsInWatchList("600002", KIND_SH_A));

  view.SetClickedCell(1, 2);
  const std::string removed = view.State().m_hReportRows[0].code;
  view.OnCommand(ID_DELETE_FROM_PAGE);
  EXPECT_EQ(view.GetPageRowCount(), 1);
  EXPECT_NE(std::string(view.State().m_hReportRows[0].code), removed);
  EXPECT_EQ(Store().GetChooseMarkCount(), 1);

  std::vector<ReportPageRequest> sent;
  view.SetPageRequestSender([&](const ReportPageRequest& r) { sent.push_back(r); });
  ASSERT_TRUE(view.ShowSectorPage(&doc, sector, 1));
  ASSERT_EQ(view.GetPageRowCount(), 4);  // two sectors, the open one followed by its two members
  EXPECT_EQ(view.State().m_hReportRows[0].state, REPORT_ROW_OPEN_SECTOR);
  EXPECT_EQ(view.State().m_hReportRows[1].state, REPORT_ROW_SECTOR_MEMBER);
  EXPECT_EQ(view.State().m_hReportRows[3].state, REPORT_ROW_SECTOR);
  EXPECT_EQ(view.PageBar()->PageText(REPORT_TAB_SECTOR), "S1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].pageKind, PAGE_TYPE_SECTOR);
  EXPECT_EQ(sent[0].pageId, CodeToNumber(sector));

  ASSERT_TRUE(view.ShowSectorPage(&doc, "", 0));  // closed: the sectors only
  EXPECT_EQ(view.GetPageRowCount(), 2);
  EXPECT_EQ(view.PageBar()->PageText(REPORT_TAB_SECTOR), zv::Utf8ToGbk("板块股票"));
}

// The board re-sorts while its menu is open: the menu's watch-list commands take the stock
// right-clicked, not the one now in that row.
TEST_F(BoardLists, MenuCommandsTakeTheClickedStockAfterAResort) {
  AddStock("600001", KIND_SH_A);
  AddStock("600002", KIND_SH_A);
  doc.m_stockData.AddOrRenameStock("600001", "Clicked", "", KIND_SH_A);
  doc.m_stockData.AddOrRenameStock("600002", "Other", "", KIND_SH_A);
  Find("600001", KIND_SH_A)->volume = 5;
  Find("600002", KIND_SH_A)->volume = 50;
  Store().AddChooseList("L1");
  RecordingHost host;
  CPlimoReportView view;
  view.SetHost(&host);
  view.resize(800, 500);
  ASSERT_EQ(view.InitReport(&doc), 0);
  for (const char* item : {"总自选股", "L1"}) {
    SCOPED_TRACE(item);
    view.RunShortCode("61");
    ASSERT_EQ(std::string(view.State().m_hReportRows[0].code), "600001");
    std::unique_ptr<QMenu> menu(view.BuildContextMenu(1));
    view.RunShortCode("11");  // by volume, largest first: row 1 now holds the other stock
    ASSERT_EQ(std::string(view.State().m_hReportRows[0].code), "600002");
    QAction* action = nullptr;
    for (QAction* a : menu->actions())
      if (a->menu())
        for (QAction* x : a->menu()->actions())
          if (x->text() == QString::fromUtf8(item)) action = x;
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    prompts.asked.clear();
    emit menu->triggered(action);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].find("Clicked"), std::string::npos) << prompts.asked[0];
  }
  EXPECT_TRUE(view.IsInWatchList("600001", KIND_SH_A));
  EXPECT_FALSE(view.IsInWatchList("600002", KIND_SH_A));
  std::vector<ChooseList> lists;
  ASSERT_TRUE(Store().ReadChooseLists(lists));
  std::vector<std::string> inL1;
  for (const ChooseList& l : lists)
    if (l.name == "L1")
      for (const ChooseStock& st : l.stocks) inL1.push_back(st.code);
  EXPECT_EQ(inL1, std::vector<std::string>{"600001"});
}

// With no sector 加入到板块 is greyed: an empty submenu would open as a bare popup.
TEST_F(BoardLists, AddToSectorIsGreyedWithoutSectors) {
  AddStock("600001", KIND_SH_A);
  RecordingHost host;
  CPlimoReportView view;
  view.SetHost(&host);
  view.resize(800, 500);
  ASSERT_EQ(view.InitReport(&doc), 0);
  view.ShowPage(REPORT_TAB_SH);
  auto sectorItemEnabled = [&] {
    std::unique_ptr<QMenu> menu(view.BuildContextMenu(1));
    for (QAction* a : menu->actions())
      if (a->menu() && a->text() == QString::fromUtf8("加入到板块")) return a->isEnabled();
    ADD_FAILURE() << "no 加入到板块";
    return false;
  };
  EXPECT_FALSE(sectorItemEnabled());
  ASSERT_TRUE(Store().AddNewBlock("S1", 0, {Item("600001", KIND_SH_A)}));
  EXPECT_TRUE(sectorItemEnabled());
}

}  // namespace
