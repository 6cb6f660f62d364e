/*
 * Runs the big-order window. It shows events from a CRhsData store that lives as long as the
 * window, lets the user choose which order classes and which stocks, lists or sectors are watched,
 * and shows statistics built from the store header. The constructor opens the store, restores the
 * switches and the range, sets the header's monitoring flag and passes the store out through
 * attachStore. A timer then grows the grid as events arrive. Refresh re-extracts today's or a date
 * range's orders, and CloseNow saves the range and tears the store down.
 */
#include "quoteboard/bigbilldlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "controls/edits/progressdlg.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/quotes/rhsdata.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "quoteboard/bigordergrid.h"

namespace {

// Poll interval of OnTimer; Refresh stops the timer while it extracts and restarts it with this
// interval.
constexpr int kTimerMs = 3000;
QString U8(const char* s) { return QString::fromUtf8(s); }

// Messages are UTF-8 literals converted to GBK because IPrompt texts are GBK; the headless prompt
// answers No to yes/no questions.
int Ask(const char* utf8, const char* caption, int buttons, int icon) {
  return zv::Prompt().Ask(zv::Utf8ToGbk(utf8), zv::Utf8ToGbk(caption), buttons, icon);
}

// Local midnight of the date in seconds, narrowed to 32 bits; a date mktime cannot represent gives
// -1, which Refresh refuses.
int32_t DayOf(const QDate& d) {
  return static_cast<int32_t>(zv::MakeLocalTime(d.year(), d.month(), d.day()));
}

}  // namespace

// The grid is built before the store exists. The store's switches are copied into the boxes under
// QSignalBlocker so that ReadSwitches and the keep handler do not write them straight back.
// LoadRange runs before counters are kept or reset.
CBigBillDlg::CBigBillDlg(CPlimoDoc* doc, Hooks hooks, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_hooks(std::move(hooks)) {
  setWindowTitle(U8("大单提取"));
  // Qt does not delete the window on close; closeEvent schedules deletion only after CloseNow
  // agrees, so a close refused during a refresh leaves the window intact.
  setAttribute(Qt::WA_DeleteOnClose, false);
  QFont f;
  f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
  f.setPixelSize(12);
  setFont(f);

  m_pGrid = new CBigOrderGrid(this);
  m_pGrid->setMinimumSize(433, 260);
  connect(m_pGrid, &CBigOrderGrid::rowActivated, this, &CBigBillDlg::Locate);

  m_settings = new QWidget(this);
  auto* set = new QVBoxLayout(m_settings);
  set->setContentsMargins(0, 0, 0, 0);
  const char* classes[4] = {"大单买入", "大单卖出", "大单挂买", "大单挂卖"};
  auto* switches = new QGridLayout;
  // Box c sits at row c/2, column c%2, and its index is the class index of the header's
  // classEnabled; any toggle rewrites all four classes.
  for (int c = 0; c < 4; ++c) {
    m_class[c] = new QCheckBox(U8(classes[c]), m_settings);
    switches->addWidget(m_class[c], c / 2, c % 2);
    connect(m_class[c], &QCheckBox::toggled, this, [this] { ReadSwitches(); });
  }
  set->addLayout(switches);
  m_today = new QRadioButton(U8("当日数据"), m_settings);
  m_history = new QRadioButton(U8("历史数据"), m_settings);
  m_today->setChecked(true);
  set->addWidget(m_today);
  set->addWidget(m_history);
  // Both dates start at today by the installed clock, so a test clock decides them.
  const QDate now = QDateTime::fromSecsSinceEpoch(zv::Clock().Now()).date();
  m_first = new QDateEdit(now, m_settings);
  m_last = new QDateEdit(now, m_settings);
  for (QDateEdit* d : {m_first, m_last}) {
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setEnabled(false);
  }
  auto* days = new QGridLayout;
  days->addWidget(new QLabel(U8("从:"), m_settings), 0, 0);
  days->addWidget(m_first, 0, 1);
  days->addWidget(new QLabel(U8("至:"), m_settings), 1, 0);
  days->addWidget(m_last, 1, 1);
  set->addLayout(days);
  connect(m_history, &QRadioButton::toggled, this, [this](bool on) {
    m_first->setEnabled(on);
    m_last->setEnabled(on);
  });
  m_range = new QTreeWidget(m_settings);
  m_range->setColumnCount(2);
  m_range->setHeaderLabels({U8("证券名称"), U8("证券类型")});
  m_range->setRootIsDecorated(false);
  m_range->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_range->header()->setSectionResizeMode(QHeaderView::Stretch);
  set->addWidget(m_range, 1);
  m_code = new QLineEdit(m_settings);
  m_code->setPlaceholderText(U8("代码"));
  m_code->setMinimumWidth(70);
  connect(m_code, &QLineEdit::returnPressed, this, &CBigBillDlg::OfferStocks);
  auto* add = new QPushButton(U8("增加股票"), m_settings);
  auto* del = new QPushButton(U8("删除股票"), m_settings);
  connect(add, &QPushButton::clicked, this, &CBigBillDlg::OfferStocks);
  connect(del, &QPushButton::clicked, this, &CBigBillDlg::DeleteSelectedEntries);
  auto* rangeButtons = new QHBoxLayout;
  rangeButtons->addWidget(m_code);
  rangeButtons->addWidget(add);
  rangeButtons->addWidget(del);
  set->addLayout(rangeButtons);

  m_statsGroup = new QGroupBox(U8("统计结果显示"), this);
  auto* statsLayout = new QVBoxLayout(m_statsGroup);
  m_stats = new QPlainTextEdit(m_statsGroup);
  m_stats->setReadOnly(true);
  statsLayout->addWidget(m_stats);

  m_showStats = new QCheckBox(U8("显示统计"), this);
  m_showSettings = new QCheckBox(U8("显示设置"), this);
  m_keep = new QCheckBox(U8("保存统计"), this);
  m_pause = new QCheckBox(U8("暂停滚动"), this);
  m_showStats->setChecked(true);
  m_showSettings->setChecked(true);
  connect(m_showStats, &QCheckBox::toggled, this, &CBigBillDlg::ApplyLayout);
  connect(m_showSettings, &QCheckBox::toggled, this, &CBigBillDlg::ApplyLayout);
  // Keep goes straight into the open header, and the next opening reads it to decide whether old
  // events stay on screen.
  connect(m_keep, &QCheckBox::toggled, this, [this](bool on) {
    if (m_store && m_store->IsOpen()) m_store->Header()->keepOnOpen = on ? 1 : 0;
  });
  m_refresh = new QPushButton(U8("刷新"), this);
  auto* settingsButton = new QPushButton(U8("设置"), this);
  auto* locate = new QPushButton(U8("定位"), this);
  m_close = new QPushButton(U8("关闭"), this);
  connect(m_refresh, &QPushButton::clicked, this, &CBigBillDlg::Refresh);
  connect(settingsButton, &QPushButton::clicked, this, &CBigBillDlg::OnThresholds);
  connect(locate, &QPushButton::clicked, this, [this] { Locate(m_pGrid->GetFocusRow()); });
  connect(m_close, &QPushButton::clicked, this, &QDialog::close);

  auto* left = new QVBoxLayout;
  left->addWidget(m_pGrid, 1);
  left->addWidget(m_statsGroup);
  auto* boxes = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(m_showStats), static_cast<QWidget*>(m_showSettings),
                     static_cast<QWidget*>(m_keep), static_cast<QWidget*>(m_pause)})
    boxes->addWidget(w);
  boxes->addStretch(1);
  for (QPushButton* b : {m_refresh, settingsButton, locate, m_close}) boxes->addWidget(b);
  left->addLayout(boxes);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addWidget(m_settings);

  BuildGrid();
  // The store lives as long as the window.
  m_store = new CRhsData(m_doc);
  zv::ShowNotices(m_store->TakeNotices());
  m_pGrid->SetStore(m_store);
  // CloseNow removes this registration only while the registry still points at this window.
  if (CViewRegistry* views = ViewsOf(m_doc)) views->bigOrderDlg = this;
  if (m_store->IsOpen()) {
    for (int c = 0; c < 4; ++c) {
      const QSignalBlocker block(m_class[c]);
      m_class[c]->setChecked(m_store->Header()->classEnabled[c] != 0);
    }
    const QSignalBlocker block(m_keep);
    m_keep->setChecked(m_store->Header()->keepOnOpen != 0);
  }
  LoadRange();
  // With keep on, events already in the store stay shown and 100 spare rows are added, so 42
  // events give capacity 142. Otherwise counters are reset and 500 empty rows are ready.
  if (m_store->IsOpen() && m_store->Header()->keepOnOpen) {
    m_nShown = m_store->EventCount();
    m_nCapacity = m_nShown + 100;
  } else {
    m_store->ResetCounters();
    m_nShown = 0;
    m_nCapacity = 500;
  }
  m_nShownBefore = m_nShown;
  // Row 0 is the fixed header, so the data row count is events plus one and event i is drawn on
  // row i+1.
  m_pGrid->SetRowCount(m_nCapacity);
  m_pGrid->SetDataRowCount(m_nShown + 1);
  m_pGrid->ScrollRowIntoView(1, true);
  m_pGrid->viewport()->update();
  if (m_store->IsOpen()) m_store->Header()->monitoring = 1;
  // The hook gets nullptr when the store did not open.
  if (m_hooks.attachStore) m_hooks.attachStore(m_store->IsOpen() ? m_store : nullptr);
  RebuildStatistics();
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, &CBigBillDlg::OnTimer);
  m_timer->start(kTimerMs);
  resize(760, 480);
}

CBigBillDlg::~CBigBillDlg() {
  // A window destroyed without closeEvent still saves the range and frees the store here.
  if (m_store) CloseNow();
}

// Reapplies board colours after a settings change; with no document or grid it does nothing.
void CBigBillDlg::OnSettingsChanged() {
  if (!m_doc || !m_pGrid) return;
  const uint32_t* c = m_doc->m_sysCfg.colors.colors;
  m_pGrid->SetColours(c[CI_BOARD_BACKGROUND], c[CI_BOARD_LINE], c[CI_BOARD_HIGHLIGHT]);
  m_pGrid->SetFixedBkColor(c[CI_BOARD_BACKGROUND]);
  m_pGrid->SetOutsideColour(c[CI_BOARD_BACKGROUND]);
  m_pGrid->m_gridColour = c[CI_BOARD_BACKGROUND];
  m_pGrid->viewport()->update();
}

void CBigBillDlg::BuildGrid() {
  CBigOrderGrid* g = m_pGrid;
  g->SetListMode(true);
  g->SetBkColor(0xE0FFFF);
  g->SetDataSource(m_doc, nullptr, nullptr);
  static const char* const kCaptions[7] = {"代 码", "证券名称", "操作日期", "操作类型", "数量(手)", "价格", "涨跌幅"};
  static const int kWidths[7] = {53, 58, 85, 60, 60, 45, 52};
  // The widest text each column shows: the font found for 宋体 may set it wider than 宋体.
  static const char* const kWidest[7] = {"000000", "中中中中", "202612311459", "大单挂买", "99999.00", "999.99", "-10.00%"};
  // One fixed row holds the captions and one fixed column holds the code.
  g->SetColumnCount(7);
  g->SetFixedRowCount(1);
  g->SetFixedColumnCount(1);
  QFont f;
  f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
  f.setPixelSize(12);
  g->SetGridFont(f);
  // The grid keeps its first column (the code) 45 pixels wide: the font gets smaller until six
  // digits fit there whole; the other columns grow to their texts instead.
  const int fixedWidth = 45, room = 2 + 2 * g->CellMargin();
  // room is two pixels plus a margin on each side. If CellMargin is 2, room is 6, so the font
  // loses a pixel while six digits measure over 39, stopping at 9 pixels even if they still do not
  // fit.
  while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(U8(kWidest[0])) + room > fixedWidth)
    f.setPixelSize(f.pixelSize() - 1);
  g->SetGridFont(f);
  const QFontMetrics fm(f);
  for (int c = 0; c < 7; ++c) {
    g->SetColumnInfo(c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, zv::Utf8ToGbk(kCaptions[c]), c, 0);
    // Each column takes its default width or the wider of caption and sample plus room and 2,
    // whichever is larger.
    const int text = std::max(fm.horizontalAdvance(U8(kCaptions[c])), fm.horizontalAdvance(U8(kWidest[c])));
    g->SetColumnWidth(c, std::max(kWidths[c], text + room + 2));
  }
  if (m_doc) {
    const uint32_t* c = m_doc->m_sysCfg.colors.colors;
    g->SetColours(c[CI_BOARD_BACKGROUND], c[CI_BOARD_LINE], c[CI_BOARD_HIGHLIGHT]);
    g->SetFixedBkColor(c[CI_BOARD_BACKGROUND]);
    g->SetOutsideColour(c[CI_BOARD_BACKGROUND]);
    g->SetFixedTextColour(c[CI_BOARD_FLAT]);
    g->m_gridColour = c[CI_BOARD_BACKGROUND];
  }
  g->SetRowResize(false);
  g->m_allowColumnResize = false;
  g->SetEditable(false);
  g->EnableTitleTips(false);
  g->SetFocusCell(1, 1);
}

void CBigBillDlg::ReadSwitches() {
  // Does nothing while the store is closed; otherwise all four boxes go to the store together.
  if (!m_store || !m_store->IsOpen()) return;
  int32_t on[4];
  for (int c = 0; c < 4; ++c) on[c] = m_class[c]->isChecked() ? 1 : 0;
  m_store->SetClassEnables(on);
}

bool CBigBillDlg::AddRangeEntry(const BigBillEntry& entry, bool markStocks) {
  // Duplicates are found by the shown name alone, so a second entry with the same name but
  // different data is not added.
  if (!BigBillEntryAllowed(entry.data)) return false;
  const QString text = zv::UiText(entry.text);
  bool exists = false;
  for (int i = 0; i < m_range->topLevelItemCount(); ++i) exists |= m_range->topLevelItem(i)->text(0) == text;
  if (!exists) {
    // Negative data, a single stock stored as ~kind, gets the stock label and all other data the
    // sector label; the data rides under Qt::UserRole for RangeEntries.
    auto* item = new QTreeWidgetItem({text, U8(entry.data < 0 ? "股票" : "板块")});
    item->setData(0, Qt::UserRole, entry.data);
    m_range->addTopLevelItem(item);
  }
  // Marking happens even for an existing row; the return value only tells whether a row was added.
  if (markStocks && m_doc) MarkRangeEntry(*m_doc, entry);
  return !exists;
}

std::vector<BigBillEntry> CBigBillDlg::RangeEntries() const {
  std::vector<BigBillEntry> out;
  for (int i = 0; i < m_range->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = m_range->topLevelItem(i);
    // Entries come back in list order, with names converted back to GBK.
    out.push_back({item->data(0, Qt::UserRole).toInt(), zv::GbkText(item->text(0))});
  }
  return out;
}

void CBigBillDlg::LoadRange() {
  std::vector<BigBillEntry> entries;
  const BigBillRead r = ReadBigBillFile(zv::StorePath("cfg\\BigBill.ini"), entries);
  if (r == BigBillRead::Missing) {
    // The first opening: an empty range would watch nothing and show nothing, so the two A-share
    // lists are watched until the user chooses (the range is saved on closing).
    AddRangeEntry({KIND_SH_A, zv::Utf8ToGbk("上证A股")});
    AddRangeEntry({KIND_SZ_A, zv::Utf8ToGbk("深证A股")});
    return;
  }
  // A file that is not a big-order file leaves the range empty and the monitor flags untouched.
  if (r == BigBillRead::BadMagic) {
    Ask("不是大单管理信息文件!", "", zv::PB_OK, zv::PI_NONE);
    return;
  }
  if (m_doc) m_doc->m_stockData.ClearMonitorFlags();
  for (const BigBillEntry& e : entries) AddRangeEntry(e);
}

void CBigBillDlg::AskRangeChanged(const char* utf8Question) {
  // Only Yes refreshes, so without a window a range change never starts a new extraction.
  if (Ask(utf8Question, "警告", zv::PB_YESNO, zv::PI_WARNING) == zv::PA_YES) Refresh();
}

void CBigBillDlg::OfferStocks() {
  // A typed code is one stock; otherwise the market lists, the watch list and the sectors.
  const std::string typed = zv::GbkText(m_code->text().trimmed());
  // Only a typed text of 6 or 4 bytes is looked up. Kinds are tried from 0 up, the first that
  // finds the code wins, and it is stored as ~kind, so kind 4 becomes -5.
  if (m_doc && (typed.size() == 6 || typed.size() == 4)) {
    for (int kind = 0; kind < STOCK_KIND_COUNT; ++kind) {
      StockRecord* r = nullptr;
      if (!m_doc->m_stockData.FindStock(typed.c_str(), r, kind) || !r) continue;
      m_code->clear();
      AddRangeEntry({~kind, typed});
      AskRangeChanged("统计股票范围已发生变化,是否对大单提取进行数据刷新操作!");
      return;
    }
  }
  // The menu runs modally inside exec. Each action captures its kind and name by value because the
  // loop has ended by the time an action fires.
  QMenu menu(this);
  static const std::pair<int, const char*> kLists[] = {{1, "上证A股"}, {2, "上证B股"}, {4, "深证A股"},
                                                       {5, "深证B股"}, {6, "上证债券"}, {7, "深证债券"},
                                                       {9, "深证基金"}, {10, "深证指数"}, {12, "板块指数"}};
  for (auto [kind, name] : kLists) {
    const int k = kind;
    const std::string text = zv::Utf8ToGbk(name);
    connect(menu.addAction(U8(name)), &QAction::triggered, this, [this, k, text] {
      AddRangeEntry({k, text});
      AskRangeChanged("统计股票范围已发生变化,是否对大单提取进行数据刷新操作!");
    });
  }
  connect(menu.addAction(U8("自选股")), &QAction::triggered, this, [this] {
    AddRangeEntry({BIGBILL_WATCH_LIST, zv::Utf8ToGbk("自选股")});
    AskRangeChanged("统计股票范围已发生变化,是否对大单提取进行数据刷新操作!");
  });
  if (m_doc) {
    QMenu* sectors = menu.addMenu(U8("板块"));
    std::vector<std::string> codes;
    m_doc->m_blockStore.GetBlockCodeList(codes);
    for (const std::string& code : codes) {
      BlockRecord* b = nullptr;
      if (!m_doc->m_blockStore.FindBlockByCode(b, code.c_str()) || !b) continue;
      const std::string name = zv::FieldString(b->name, sizeof b->name);
      const int32_t data = SectorEntryData(code);
      // A sector whose code SectorEntryData maps to 0 is left off the menu.
      if (!data) continue;
      connect(sectors->addAction(zv::UiText(name)), &QAction::triggered, this, [this, data, name] {
        AddRangeEntry({data, name});
        AskRangeChanged("统计股票范围已发生变化,是否对大单提取进行数据刷新操作!");
      });
    }
  }
  menu.exec(QCursor::pos());
}

void CBigBillDlg::DeleteSelectedEntries() {
  // The question comes before the selection is checked, so with nothing selected the user is asked
  // and then nothing changes.
  if (Ask("是否确实进行这一删除操作?", "警告", zv::PB_YESNO, zv::PI_WARNING) != zv::PA_YES) return;
  const QList<QTreeWidgetItem*> selected = m_range->selectedItems();
  if (selected.isEmpty()) return;
  for (QTreeWidgetItem* item : selected) delete item;
  if (m_doc) {
    // Marks are rebuilt from the remaining entries: every flag is cleared, then each remaining
    // entry is marked again.
    m_doc->m_stockData.ClearMonitorFlags();
    for (const BigBillEntry& e : RangeEntries()) MarkRangeEntry(*m_doc, e);
  }
  AskRangeChanged("统计股票范围已发生变化,是否对大单提取进行数据刷新操作!");
  if (m_range->topLevelItemCount() > 0) m_range->setCurrentItem(m_range->topLevelItem(0));
}

// Checking the history button fires its toggled handler, which enables the date edits; a date of 0
// or less leaves its edit unchanged.
void CBigBillDlg::SetHistory(bool on, int32_t first, int32_t last) {
  (on ? m_history : m_today)->setChecked(true);
  if (first > 0) m_first->setDate(QDateTime::fromSecsSinceEpoch(first).date());
  if (last > 0) m_last->setDate(QDateTime::fromSecsSinceEpoch(last).date());
}

void CBigBillDlg::PrepareExtractWindow(CDataRecvDlg& window, bool history) {
  window.setWindowTitle(U8(history ? "历史明细数据提取" : "当天明细数据提取"));
  window.HideTexts();
}

// m_bComputing blocks re-entry because step pumps the event loop, which can deliver another click,
// a tick or a close during extraction.
void CBigBillDlg::Refresh() {
  if (m_bComputing || !m_store || !m_store->IsOpen() || !m_doc) return;
  const bool history = m_history->isChecked();
  // A reversed range is refused before anything is reset.
  if (history && m_first->date() > m_last->date()) {
    Ask("历史大单提取开始时间不能大于结束时间!", "时间操作提示", zv::PB_OK, zv::PI_NONE);
    m_last->setFocus();
    return;
  }
  m_bComputing = true;
  m_refresh->setEnabled(false);
  m_close->setEnabled(false);
  // The store and grid are emptied, monitoring is switched off and the timer is stopped so that it
  // cannot grow the grid in the middle of a run.
  m_store->ResetCounters();
  m_store->Header()->monitoring = 0;
  m_timer->stop();
  m_nShown = m_nShownBefore = 0;
  m_pGrid->SetDataRowCount(1);
  m_pGrid->ScrollRowIntoView(1, true);
  CDataRecvDlg progress(this);
  PrepareExtractWindow(progress, history);
  // At least 1, so the progress range is not empty when the document has no stocks.
  const int total = std::max(1, m_doc->m_stockData.GetTotalStockCount());
  progress.Begin(std::string(), total);  // shown, and not to be closed until End
  // One pending event per stock keeps the window alive.
  auto step = [&progress](int n) {
    progress.Step(n, std::string());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  };
  if (history) {
    const int32_t first = DayOf(m_first->date()), last = DayOf(m_last->date());
    // An unconvertible date only shows a message; the progress window still closes and the rest of
    // the finishing steps run.
    if (first < 1 || last < 1) Ask("请输入正确时间!", "操作提示", zv::PB_OK, zv::PI_NONE);
    else ExtractBigOrderHistory(*m_store, *m_doc, first, last, static_cast<int32_t>(zv::Clock().Now()), step);
  } else {
    ExtractBigOrdersToday(*m_store, *m_doc, step);
  }
  progress.Step(total, std::string());
  progress.End();
  // The grid catches up with what the extraction stored, and statistics are rebuilt only when the
  // header says they changed. Monitoring then resumes, and End moves focus to the last row.
  if (m_store->IsOpen()) {
    GrowTo(m_store->EventCount());
    if (m_store->Header()->changed) {
      RebuildStatistics();
      m_store->Header()->changed = 0;
    }
    m_store->Header()->monitoring = 1;
  }
  m_pGrid->OnKeyDown(Qt::Key_End, Qt::NoModifier);
  m_timer->start(kTimerMs);
  m_refresh->setEnabled(true);
  m_close->setEnabled(true);
  m_bComputing = false;
}

// Capacity becomes n+100 once n reaches it. The view scrolls only when rows were added and the
// bottom visible row lies above n. After a refresh, when nothing is shown, it scrolls the added
// rows less a screenful; otherwise it scrolls all of them. With 10 shown, n=15 and focus on row 8,
// focus moves to 13 and the view scrolls 5 lines.
void CBigBillDlg::GrowTo(int n) {
  if (n >= m_nCapacity) {
    m_nCapacity = n + 100;
    m_pGrid->SetRowCount(m_nCapacity);
  }
  m_pGrid->SetDataRowCount(n + 1);
  const int added = n - m_nShown;
  const int top = m_pGrid->GetTopVisibleRow();
  if (added > 0 && m_nVisibleRows + top - 2 < n) {
    const int steps = m_nShown == 0 ? std::max(0, added - m_nVisibleRows) : added;
    m_pGrid->SetFocusRow(std::min(n, m_pGrid->GetFocusRow() + added));
    m_pGrid->ScrollLinesDown(steps);
  }
  m_nShownBefore = m_nShown;
  m_nShown = n;
  m_pGrid->viewport()->update();
}

void CBigBillDlg::SetPaused(bool on) { m_pause->setChecked(on); }

void CBigBillDlg::OnTimer() {
  if (!m_store || !m_store->IsOpen()) return;
  // While paused, new events return early before the statistics check, so the grid and the
  // statistics both wait.
  if (m_store->EventCount() > m_nShown) {
    if (m_pause->isChecked()) return;
    GrowTo(m_store->EventCount());
  }
  // Clearing the flag makes the next rebuild wait for a fresh change.
  if (m_store->Header()->changed) {
    RebuildStatistics();
    m_store->Header()->changed = 0;
  }
}

QString CBigBillDlg::StatisticsText() const { return m_stats->toPlainText(); }

void CBigBillDlg::RebuildStatistics() {
  if (!m_store || !m_store->IsOpen()) return;
  const std::string text = BuildBigOrderStatistics(*m_store->Header());
  // An empty text keeps the previous statistics; CRLF becomes LF for the text box.
  if (!text.empty()) m_stats->setPlainText(zv::UiText(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CBigBillDlg::Locate(int row) {
  RhsEventRecord* e = nullptr;
  // Row 1 holds event 0. The header row, a row GetEvent refuses and an event with no code do
  // nothing.
  if (!m_store || !m_store->GetEvent(row - 1, e) || !e->code[0]) return;
  const std::string code = zv::FieldString(e->code, sizeof e->code);
  if (m_doc) {
    m_doc->m_curStockCode = code;
    m_doc->m_curStockKind = static_cast<StockKind>(e->kind);
  }
  // The document's current stock is set before the chart hook runs, then the window minimizes.
  if (m_hooks.showChart) m_hooks.showChart(code, e->kind * 10);
  showMinimized();
}

bool CBigBillDlg::ApplyThresholds(CRhsData& store, const StatParamSet& lots, const StatParamSet& percent, int mode) {
  if (!store.IsOpen()) return false;
  const RhsFileHeader& h = *store.Header();
  // Change is judged before writing: mode counts only as zero or nonzero, and every class bound
  // and all nine band bounds are compared. All three setters then run even when nothing changed.
  bool changed = (h.mode != 0) != (mode != 0);
  for (int c = 0; c < 4; ++c)
    changed |= h.minHands[c] != lots.lower[c] || h.maxHands[c] != lots.upper[c] || h.minShare[c] != percent.lower[c] ||
               h.maxShare[c] != percent.upper[c];
  for (int k = 0; k < 9; ++k) changed |= h.handBounds[k] != lots.bounds[k] || h.shareBounds[k] != percent.bounds[k];
  store.SetMode(mode);
  store.SetHandThresholds(lots.lower, lots.upper, lots.bounds);
  store.SetShareThresholds(percent.lower, percent.upper, percent.bounds);
  return changed;
}

void CBigBillDlg::OnThresholds() {
  if (!m_store || !m_store->IsOpen()) return;
  // A set editThresholds hook replaces the dialog; the default runs CStatParamDlg modally and
  // gives false on cancel.
  auto edit = m_hooks.editThresholds;
  if (!edit)
    edit = [this](CRhsData& store) {
      StatParamSet lots, percent;
      store.GetHandThresholds(lots.lower, lots.upper, lots.bounds);
      store.GetShareThresholds(percent.lower, percent.upper, percent.bounds);
      CStatParamDlg dlg(lots, percent, store.Header()->mode, this);
      if (dlg.exec() != QDialog::Accepted) return false;
      return ApplyThresholds(store, dlg.m_lots, dlg.m_percent, dlg.m_nMode);
    };
  // Statistics are rebuilt whatever the answer, since the header already holds the new thresholds.
  if (edit(*m_store))
    AskRangeChanged("统计股票参数设置已发生变化,是否对大单提取进行数据刷新操作!");
  RebuildStatistics();
}

void CBigBillDlg::ApplyLayout() {
  m_settings->setVisible(m_showSettings->isChecked());
  m_statsGroup->setVisible(m_showStats->isChecked() || m_showSettings->isChecked());
}

bool CBigBillDlg::CloseNow() {
  // Refused while a refresh runs. Once the store is gone, later calls return true at once.
  if (m_bComputing) {
    Ask("程序正在运算不能进行退出操作!", "", zv::PB_OK, zv::PI_NONE);
    return false;
  }
  if (!m_store) return true;
  WriteBigBillFile(zv::StorePath("cfg\\BigBill.ini"), RangeEntries());  // a failure loses the range only
  // The timer, the hook and the grid let go of the store before it is deleted, and the registry
  // entry is cleared only if it still names this window.
  m_timer->stop();
  if (m_hooks.attachStore) m_hooks.attachStore(nullptr);
  if (m_store->IsOpen()) m_store->Header()->monitoring = 0;
  m_pGrid->SetStore(nullptr);
  if (CViewRegistry* views = ViewsOf(m_doc); views && views->bigOrderDlg == this) views->bigOrderDlg = nullptr;
  m_pGrid->SetDataRowCount(1);
  delete m_store;
  m_store = nullptr;
  return true;
}

void CBigBillDlg::closeEvent(QCloseEvent* e) {
  // A refused close keeps the window; an accepted one deletes it later because delete-on-close is
  // off.
  if (!CloseNow()) {
    e->ignore();
    return;
  }
  e->accept();
  deleteLater();
}

// Escape goes through close(), so it saves the range and is refused during a refresh instead of
// just hiding the dialog.
void CBigBillDlg::reject() { close(); }
