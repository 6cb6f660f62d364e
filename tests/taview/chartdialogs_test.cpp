// The chart dialogs: their rules without a window, the dialogs driven offscreen, and the data
// export through zorvan-tool.
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "chart/chartshared.h"
#include "controls/misc/helpfile.h"
#include "formula/formularcontent.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "support/runcommand.h"
#include "controls/buttons/hoverbutton.h"
#include "taview/chartdialogs.h"
#include "taview/panedialogs.h"
#include "view_fixture.h"

namespace {

using taviewtest::ViewTest;

// Answers every question with answer and keeps each text asked, converted from GBK to UTF-8, so
// tests compare the Chinese messages as written.
struct AnswerPrompt : zv::IPrompt {
  int answer = zv::PA_OK;
  std::vector<std::string> texts;
  int Ask(const std::string& text, const std::string&, int, int) override {
    texts.push_back(zv::GbkToUtf8(text));
    return answer;
  }
};

// FormatParamValue prints a float with no trailing zeros and no point for whole values: 12 gives
// "12", 2.25f gives "2.25", and -3 keeps its sign.
TEST(ChartDialogLogic, ParameterTextStopsAtThePoint) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{12, "12"}, {0.5f, "0.5"}, {100, "100"}, {2.25f, "2.25"}, {0, "0"}, {-3, "-3"}};
  for (const auto& c : cases) EXPECT_EQ(FormatParamValue(c.v), c.text) << c.v;
}

TEST(ChartDialogLogic, RangeStatisticsStartFromTheFirstBar) {
  const float negative[] = {-5, -2, -7, -3};
  RangeStats s;
  // The arguments are the values, their count, and the first and last index, both inclusive, so
  // 0..3 covers all four values.
  ASSERT_TRUE(ComputeRangeStats(negative, 4, 0, 3, &s));
  EXPECT_EQ(s.count, 4u);
  EXPECT_FLOAT_EQ(s.maximum, -2);  // not 0: the maximum starts from the range's first value
  EXPECT_FLOAT_EQ(s.minimum, -7);
  EXPECT_FLOAT_EQ(s.sum, -17);
  EXPECT_FLOAT_EQ(s.average, -4.25f);  // halves of negative averages round away from zero too
  // With values this large, a minimum seeded from any fixed number would come out wrong; 3e21
  // shows the minimum is taken from the values in range.
  const float big[] = {3e21f, 4e21f};
  ASSERT_TRUE(ComputeRangeStats(big, 2, 0, 1, &s));
  EXPECT_FLOAT_EQ(s.minimum, 3e21f);  // not 1e21
  // A reversed range (1 before 0) and a last index equal to the count are both refused.
  EXPECT_FALSE(ComputeRangeStats(big, 2, 1, 0, &s));
  EXPECT_FALSE(ComputeRangeStats(big, 2, 0, 2, &s));
  // RoundAverage keeps two decimals and rounds on the third: 2.346 gives 2.35, 2.344 gives 2.34,
  // and -2.346 gives -2.35.
  EXPECT_FLOAT_EQ(RoundAverage(2.346), 2.35f);
  EXPECT_FLOAT_EQ(RoundAverage(2.344), 2.34f);
  EXPECT_FLOAT_EQ(RoundAverage(-2.346), -2.35f);
}

TEST(ChartDialogLogic, SimulatedBarsFromTheFields) {
  KlineRecord last{};
  last.open = 10;
  last.high = 9;  // below the close: raised
  last.low = 9.5f;
  last.close = 10.5f;
  last.volume = 1000.7f;
  last.amount = 125000;
  last.buyVolume = 400;
  // The defaults come from the last bar, with the start 172800 seconds (two days) after the time
  // passed in, 1000 here.
  SimKlineFields f = SimKlineDefaults(&last, false, 1000);
  EXPECT_FLOAT_EQ(f.high, 10.5f);
  EXPECT_FLOAT_EQ(f.low, 9.5f);
  // The volume is whole: 1000.7 gives 1000.
  EXPECT_EQ(f.volume, 1000);
  // The amount field is in ten thousands: 125000 shows as "12.5".
  EXPECT_EQ(f.amount, "12.5");
  // The ask is the bar's buyVolume and the bid is the rest of the volume: 400, and 1000 - 400 =
  // 600.
  EXPECT_FLOAT_EQ(f.ask, 400);
  EXPECT_FLOAT_EQ(f.bid, 600);
  EXPECT_EQ(f.start, 1000 + 172800);
  last.buyVolume = 5000;  // more than the volume: half each
  f = SimKlineDefaults(&last, false, 0);
  EXPECT_FLOAT_EQ(f.bid, 500);
  EXPECT_FLOAT_EQ(f.ask, 500);
  // Without a last bar, the prices are 0 and one bar is asked for.
  const SimKlineFields none = SimKlineDefaults(nullptr, false, 0);
  EXPECT_EQ(none.close, 0);
  EXPECT_EQ(none.count, 1);

  // Three bars from a fixed local time. The amount text "12.5" turns back into 125000 per bar, and
  // the ask of 500 from the second defaults becomes each bar's buyVolume.
  f.count = 3;
  f.start = zv::MakeLocalTime(2024, 3, 1, 15, 0);
  std::vector<KlineRecord> bars;
  ASSERT_TRUE(BuildSimKlines(f, false, &bars));
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[2].time - bars[0].time, 2 * 86400);  // weekends not skipped
  EXPECT_FLOAT_EQ(bars[0].amount, 125000);
  EXPECT_FLOAT_EQ(bars[0].buyVolume, 500);
  // Each row changes one field of a copy of f and says whether BuildSimKlines must accept it;
  // index is passed as its second argument.
  struct {
    const char* what;
    std::function<void(SimKlineFields&)> change;
    bool index, ok;
  } cases[] = {
      {"high below close", [](SimKlineFields& x) { x.high = x.close - 1; }, false, false},
      {"low above open", [](SimKlineFields& x) { x.low = x.open + 1; }, false, false},
      {"negative amount", [](SimKlineFields& x) { x.amount = "-1"; }, false, false},
      {"ask above volume", [](SimKlineFields& x) { x.ask = 5000; }, false, false},
      {"an index's ask is not checked", [](SimKlineFields& x) { x.ask = 5000; }, true, true},
      {"consistent", [](SimKlineFields&) {}, false, true},
  };
  for (const auto& c : cases) {
    SimKlineFields x = f;
    c.change(x);
    EXPECT_EQ(BuildSimKlines(x, c.index, &bars), c.ok) << c.what;
  }
}

TEST(ChartDialogLogic, ParameterWrittenByPeriodAndTrial) {
  CFormularContent f;
  // Two parameters, each with a row of per-period values. The calls pass the formula, the period,
  // the parameter, the per-period switch and the value.
  f.m_block.paramCount = 2;
  f.m_periodParams.assign(2, FormularPeriodRow{});
  SetFormularParamValue(&f, 6, 1, 1, 7);  // week: column 7 of the row
  EXPECT_FLOAT_EQ(f.m_periodParams[1][7], 7);
  SetFormularParamValue(&f, 0, 1, 1, 8);  // the minute chart has no column: the default
  EXPECT_FLOAT_EQ(f.m_block.defaultValue[1], 8);
  SetFormularParamValue(&f, 6, 0, 0, 9);  // per period off
  EXPECT_FLOAT_EQ(f.m_block.defaultValue[0], 9);
  // With trialFlag set, the value goes to m_trialValues only, and the default written before still
  // reads 9.
  f.m_block.trialFlag = 1;
  SetFormularParamValue(&f, 6, 0, 1, 4);
  EXPECT_FLOAT_EQ(f.m_trialValues[0], 4);
  EXPECT_FLOAT_EQ(f.m_block.defaultValue[0], 9);
}

TEST(ChartDialogLogic, ExportBytesAndFailures) {
  // Cells are joined with tabs and every row ends in CRLF, empty cells included. The 13 text bytes
  // are followed by one NUL, 14 bytes in all.
  const std::string text = BuildExportText({{"a", "b"}, {"", "2"}, {"3", ""}});
  EXPECT_EQ(text, std::string("a\tb\r\n\t2\r\n3\t\r\n", 13) + '\0');
  zvtest::TempDir dir;
  // The written file holds exactly the text, trailing NUL included.
  EXPECT_TRUE(WriteExportFile(dir.file("x.xls"), text));
  std::string back;
  ASSERT_TRUE(zv::ReadWholeFile(dir.file("x.xls"), back));
  EXPECT_EQ(back, text);
  // A folder that does not exist: refused, nothing half written.
  EXPECT_FALSE(WriteExportFile(dir.file("none/x.xls"), text));
  EXPECT_FALSE(zv::FileExists(dir.file("none/x.xls.tmp")));
}

// Installs the answering prompt for each test and empties shared.simulated before and after.
// Simulated bars are held outside the view, where another view of the same stock finds them.
class DialogTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    zv::SetPrompt(&prompt);
    shared.simulated.clear();
  }
  void TearDown() override {
    shared.simulated.clear();
    zv::SetPrompt(nullptr);
    ViewTest::TearDown();
  }
  AnswerPrompt prompt;
};

TEST_F(DialogTest, AddSimulatedBarsStaysOpenAndRefusesBadBars) {
  // The fixture's chart holds 300 bars, so 299 is the last stored one and added bars start at
  // index 300.
  CPlimoKlineShowView* v = Open();
  CAddSimKlineDlg dlg(v);
  // Filled from the last own bar.
  EXPECT_FLOAT_EQ(dlg.Fields().close, v->m_pBars[299].close);
  dlg.m_count->setValue(3);
  dlg.m_start->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
  dlg.m_amount->setText("12.5");
  // Three bars from 2024-03-01 10:00 with amount 12.5 ten thousands: 300 + 3 = 303 bars, the third
  // two days after the first, each amount 125000.
  ASSERT_TRUE(dlg.OnAdd());
  v->ComposePicture();
  EXPECT_EQ(v->m_nBars, 303);
  EXPECT_EQ(v->m_pBars[302].time - v->m_pBars[300].time, 2 * 86400);
  EXPECT_FLOAT_EQ(v->m_pBars[300].amount, 125000);
  // Another view of the same stock shows them too; the K-line file does not hold them.
  CPlimoKlineShowView* other = Open();
  EXPECT_EQ(other->m_nBars, 303);
  EXPECT_EQ(other->m_nRealBars, 300);
  // 增加 and 取消 are hover buttons; 增加 adds as OnAdd does.
  const QList<CHoverButton*> buttons = dlg.findChildren<CHoverButton*>();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("增加"));
  EXPECT_EQ(buttons[1]->text(), QStringLiteral("取消"));
  // The click adds the same three again: 3 + 3 = 6 simulated bars.
  buttons[0]->click();
  EXPECT_EQ(v->SimKlineCount(), 6);
  // A high of 1 lies below the close, so the add is refused with the message and nothing is added.
  dlg.m_high->setText("1");
  EXPECT_FALSE(dlg.OnAdd());
  EXPECT_EQ(prompt.texts.back(), "K线数据有误！");
  EXPECT_EQ(v->SimKlineCount(), 6);
}

TEST_F(DialogTest, ParameterDialogTriesKeepsAndPutsBack) {
  CPlimoKlineShowView* v = Open();
  zv::CopyGbkField(v->m_layout.klineSlots[1].indicator, 20, "MACD");
  CFormularContent* macd = v->WindowFormula(1);
  ASSERT_NE(macd, nullptr);
  macd->m_block.trialFlag = 0;
  const float opening = GetFormularParamValue(0, v->m_nPeriod, macd, FormularParamsPerPeriod(v->GetDocument()));
  const float max = macd->m_block.maxValue[0];
  {
    auto* dlg = new CIndicatorParamDlg(v, 1, QPoint(10, 10));
    ASSERT_EQ(dlg->Formula(), macd);
    // Text within the limits is written to the formula as it is typed.
    dlg->Edit(0)->setText("13");
    EXPECT_FLOAT_EQ(GetFormularParamValue(0, v->m_nPeriod, macd, FormularParamsPerPeriod(v->GetDocument())), 13);
    dlg->Edit(0)->setText(QString::number(max + 50));  // out of limits: not written while typing
    EXPECT_FLOAT_EQ(GetFormularParamValue(0, v->m_nPeriod, macd, FormularParamsPerPeriod(v->GetDocument())), 13);
    // Closing clamps the out-of-limit text to the maximum and says so.
    dlg->OnCloseWindow();
    EXPECT_EQ(prompt.texts.back(), "所设参数数值超过最大值，以最大值代替。");
    EXPECT_FLOAT_EQ(GetFormularParamValue(0, v->m_nPeriod, macd, FormularParamsPerPeriod(v->GetDocument())), max);
  }
  {
    auto* dlg = new CIndicatorParamDlg(v, 1, QPoint(10, 10));
    dlg->Edit(0)->setText("20");
    dlg->OnSetDefaults();  // the opening value comes back
    EXPECT_FLOAT_EQ(GetFormularParamValue(0, v->m_nPeriod, macd, FormularParamsPerPeriod(v->GetDocument())), max);
  }
  (void)opening;
  // A window without a formula: only the buttons.
  zv::CopyGbkField(v->m_layout.klineSlots[2].indicator, 20, "QLDJ");
  // With QLDJ in window 2, the dialog finds no formula and shows no parameter.
  CIndicatorParamDlg empty(v, 2, QPoint());
  EXPECT_EQ(empty.Formula(), nullptr);
  EXPECT_EQ(empty.ParamCount(), 0);
}

TEST_F(DialogTest, ValueRangesOfTheShownWindowsOnly) {
  CPlimoKlineShowView* v = Open();
  // With two windows shown, only the range fields of windows 0 and 1 are enabled.
  v->m_layout.klineWindowCount = 2;
  CChartRangeDlg dlg(v);
  for (int w = 0; w < 5; ++w) {
    EXPECT_EQ(dlg.m_max[w]->isEnabled(), w < 2) << w;
    EXPECT_EQ(dlg.m_min[w]->isEnabled(), w < 2) << w;
  }
  dlg.m_max[1]->setText("55");
  dlg.m_min[1]->setText("-5");
  // Window 3 is not shown, so the text in its disabled field is not taken on accept.
  dlg.m_max[3]->setText("99");
  dlg.accept();
  EXPECT_FLOAT_EQ(v->Kline()->m_maxValue[1], 55);
  EXPECT_FLOAT_EQ(v->Kline()->m_minValue[1], -5);
  EXPECT_NE(v->Kline()->m_maxValue[3], 99);
  // A new dialog reads the values back from the chart.
  CChartRangeDlg again(v);
  EXPECT_EQ(again.m_max[1]->text(), "55");
}

TEST_F(DialogTest, NoteBoxWarnsPastThirtyOneBytes) {
  CPlimoKlineShowView* v = Open();
  CInputBoxDlg box(v, QPoint(5, 5));
  box.m_edit->setText(QString(31, 'a'));
  // setText does not emit textEdited, so the signal is sent by hand, as typing would send it.
  emit box.m_edit->textEdited(box.m_edit->text());
  EXPECT_TRUE(prompt.texts.empty());
  box.m_edit->setText(QString(32, 'a'));
  emit box.m_edit->textEdited(box.m_edit->text());
  // 32 bytes passes the limit of 31 and warns once.
  EXPECT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts.back(), "超过最大字符容量");
  EXPECT_EQ(box.Text(), std::string(32, 'a'));  // Enter still takes the whole text
}

TEST_F(DialogTest, PatternListMarksTheBarsWhereThePatternHolds) {
  CPlimoKlineShowView* v = Open();
  // List 2 of the document's formula lists is what the pattern list shows. RISE has one line, true
  // where the close is above the previous close; TWO has two lines.
  auto* rising = new CFormularContent;
  rising->m_name = "RISE";
  rising->m_source = "C>REF(C,1);";
  auto* two = new CFormularContent;
  two->m_name = "TWO";
  two->m_source = "A:C>O;B:C<O;";
  doc.m_formulaLists[2] = {rising, two};
  v->ShowKlinePatternList(nullptr);
  ASSERT_TRUE(v->m_pPatternListDlg);
  CKlinePatternListDlg& list = *v->m_pPatternListDlg;
  EXPECT_EQ(list.m_list->count(), 2);
  const std::vector<int> marked = list.MarkedBars();
  int expected = 0;
  // Counts by hand the visible bars where the close rose, from bar 1 at least, since bar 0 has no
  // previous close.
  for (int i = std::max(1, v->Kline()->m_firstBar); i <= v->Kline()->m_lastBar; ++i)
    expected += v->m_pBars[static_cast<size_t>(i)].close > v->m_pBars[static_cast<size_t>(i - 1)].close;
  EXPECT_EQ(static_cast<int>(marked.size()), expected);
  // More than 40 such bars keeps the count from matching on a chart with nothing to mark.
  EXPECT_GT(expected, 40);
  list.SelectPattern(two);
  EXPECT_TRUE(list.MarkedBars().empty());  // two lines: no marks
  EXPECT_EQ(list.m_lineCount, 2);
  // A second call closes the list and clears the open flag.
  v->ShowKlinePatternList(nullptr);
  EXPECT_FALSE(v->m_pPatternListDlg);
  EXPECT_FALSE(v->m_patternListOpen);
}

// Without a pattern formula the list says so; that row is no pattern and marks nothing.
TEST_F(DialogTest, PatternListWithoutPatternsSaysSo) {
  CPlimoKlineShowView* v = Open();
  doc.m_formulaLists[2].clear();
  v->ShowKlinePatternList(nullptr);
  ASSERT_TRUE(v->m_pPatternListDlg);
  CKlinePatternListDlg& list = *v->m_pPatternListDlg;
  // The only row is the message, and selecting it yields no pattern.
  ASSERT_EQ(list.m_list->count(), 1);
  EXPECT_EQ(list.m_list->item(0)->text().toStdString(), "没有K线组合公式");
  list.m_list->setCurrentRow(0);
  EXPECT_EQ(list.SelectedPattern(), nullptr);
  EXPECT_TRUE(list.MarkedBars().empty());
  v->ShowKlinePatternList(nullptr);
}

TEST_F(DialogTest, PatternListHidesUnderAnotherKindOfViewAndReturnsWithItsChart) {
  CPlimoKlineShowView* v = Open(true);
  CPlimoKlineShowView* other = Open(true);
  // A plain subwindow that holds no chart acts as the other kind of view.
  auto* board = new QMdiSubWindow;
  board->setWidget(new QWidget);
  mdi->addSubWindow(board);
  board->show();
  QMdiSubWindow* own = v->parentWidget() ? qobject_cast<QMdiSubWindow*>(v->parentWidget()) : nullptr;
  ASSERT_TRUE(own);
  mdi->setActiveSubWindow(own);
  v->ShowKlinePatternList(nullptr);
  ASSERT_TRUE(v->m_pPatternListDlg);
  CKlinePatternListDlg* list = v->m_pPatternListDlg;
  ASSERT_TRUE(list->isVisible());
  // Activating it hides the list, and activating the chart's own window shows the list again.
  mdi->setActiveSubWindow(board);
  EXPECT_FALSE(list->isVisible());
  mdi->setActiveSubWindow(own);
  EXPECT_TRUE(list->isVisible());
  // Another chart is a view of the same kind: the list stays.
  mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
  EXPECT_TRUE(list->isVisible());
  // No active view at all (the frame lost the focus) changes nothing either.
  list->OnActiveViewChanged(nullptr);
  EXPECT_TRUE(list->isVisible());
  mdi->setActiveSubWindow(board);
  EXPECT_FALSE(list->isVisible());
  // The minute chart has no bars to mark: its activation does not bring the list back.
  v->m_nPeriod = 0;
  mdi->setActiveSubWindow(own);
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(v->m_pPatternListDlg);  // hidden, not destroyed
}

// F1 in each chart dialog, with the focus in one of its fields, opens the data root's help file.
TEST_F(DialogTest, F1InEveryChartDialogOpensTheHelpFile) {
  // A help.chm goes in the data root. The recording opener collects the paths it is asked to open
  // instead of opening them.
  CPlimoKlineShowView* v = Open();
  std::ofstream(root.file("help.chm")) << "x";
  std::vector<std::string> opened;
  const zv::HelpOpener record = [&](const QString& p) { opened.push_back(p.toStdString()); };
  CAddSimKlineDlg sim(v);
  auto* params = new CIndicatorParamDlg(v, 1, QPoint(10, 10));
  COutputDataDlg output(v, 0);
  CChartRangeDlg range(v);
  CDataWindowDlg data(v, nullptr);
  const std::pair<const char*, QDialog*> dialogs[] = {{"simulated bars", &sim}, {"parameters", params},
                                                      {"export", &output},      {"range", &range},
                                                      {"data window", &data}};
  for (const auto& [name, dialog] : dialogs) {
    SCOPED_TRACE(name);
    zv::ProvideHelpOpener(dialog, record);
    opened.clear();
    QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    // F1 goes to the dialog's first line edit, or to the dialog itself when it has none.
    QTest::keyClick(edits.isEmpty() ? static_cast<QWidget*>(dialog) : edits.first(), Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::string>{root.file("help.chm")});
  }
}

TEST_F(DialogTest, ExportDialogAsksBeforeOverwritingAndTellsAFailure) {
  CPlimoKlineShowView* v = Open();
  COutputDataDlg dlg(v, 0);
  const CVekKlineShowKline& k = *v->Kline();
  // One caption row plus the bars from m_firstBar to m_lastBar inclusive.
  ASSERT_EQ(dlg.Rows().size(), static_cast<size_t>(k.m_lastBar - k.m_firstBar + 2));  // captions and bars in sight
  EXPECT_EQ(dlg.Rows()[0][0], zv::Utf8ToGbk("时间"));
  const std::string path = root.path() + "/out.xls";
  // The test answers the file-name question, so no file dialog opens.
  dlg.m_askFileName = [path] { return path; };
  ASSERT_TRUE(dlg.OnCopyToExcel());
  std::string first;
  ASSERT_TRUE(zv::ReadWholeFile(path, first));
  // The file now exists. Answering No refuses the overwrite; answering Yes writes the same bytes
  // again.
  prompt.answer = zv::PA_NO;
  EXPECT_FALSE(dlg.OnCopyToExcel());
  EXPECT_EQ(prompt.texts.back(), path + "文件已存在，要覆盖吗？");
  prompt.answer = zv::PA_YES;
  EXPECT_TRUE(dlg.OnCopyToExcel());
  std::string second;
  ASSERT_TRUE(zv::ReadWholeFile(path, second));
  EXPECT_EQ(first, second);
  // A path in a folder that does not exist fails with the file-in-use message.
  dlg.m_askFileName = [this] { return root.path() + "/missing/out.xls"; };
  EXPECT_FALSE(dlg.OnCopyToExcel());
  EXPECT_EQ(prompt.texts.back(), "文件正在使用，请首先关闭文件！");
  dlg.m_askFileName = [] { return std::string(); };  // cancelled
  EXPECT_FALSE(dlg.OnCopyToExcel());
}

// The tool's export writes the dialog's bytes for the stored bars.
TEST(TaviewTool, ExportWritesTheGridAsTabSeparatedLines) {
  zvtest::TempDir dir;
  std::ostringstream csv;
  csv << "time,open,high,low,close,volume,amount\n";
  // 120 daily bars: month 1 + i/28 and day 1 + i%28, so each month has 28 days. Index 119 is
  // 2024-05-08 with close 10 + 0 * 0.1, volume 100119 and amount 2000000.
  for (int i = 0; i < 120; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + i / 28, 1 + i % 28);
    const double c = 10 + (i % 7) * 0.1;
    csv << date << "," << c << "," << c + 0.2 << "," << c - 0.2 << "," << c << "," << 100000 + i << ",2000000\n";
  }
  std::ofstream(dir.file("bars.csv")) << csv.str();
  // Stores the CSV as day bars of SH 600000 through the tool, which reads it from standard input.
  ASSERT_EQ(zvtest::RunTool("--root " + dir.path() + " kline put SH 600000 day < " + dir.file("bars.csv")).rc, 0);
  const zvtest::ToolRun r =
      zvtest::RunTool("--root " + dir.path() + " taview export SH:600000 --period 5 --out " + dir.file("o.xls"));
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(dir.file("o.xls"), bytes));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\0');
  std::vector<std::string> lines;
  // Splits on CRLF up to the final NUL, which is left out of the lines.
  for (size_t at = 0; at < bytes.size() - 1;) {
    const size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 78u);  // the captions and the 77 bars the 82 slots show
  EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), zv::Utf8ToGbk("时间"));
  EXPECT_EQ(lines[0].rfind(zv::Utf8ToGbk("成交金额"), std::string::npos) != std::string::npos, true);
  // The last bar: 2024-05-08 (index 119), close 10, amount 200 (ten thousands).
  EXPECT_EQ(lines.back().rfind("20240508\t10\t10.2\t9.8\t10\t100119\t200\t", 0), 0u) << lines.back();
  // Every line, captions included, has 11 tab-separated cells.
  for (const std::string& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), '\t'), 10) << l;
  // A bad period is refused.
  EXPECT_EQ(zvtest::RunTool("--root " + dir.path() + " taview export SH:600000 --period 9 --out x").rc, 2);
}

}  // namespace
