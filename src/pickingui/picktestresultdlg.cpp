/*
 * Shows a finished back-test: statistics built from the test's results, as a summary text on the
 * first tab and as a sortable grid on the second. On the grid, Enter opens the trades of the
 * current stock, and a typed letter or digit selects a stock through the wizard. Row 0 holds the
 * headings, row 1 the average and each later row one stock, so grid rows sit 2 ahead of
 * m_stats.m_rows. Each stock row's last value is the position of its result in the test; it
 * survives sorting and lets OpenDetail find the trades.
 */
#include "pickingui/picktestresultdlg.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/stockselect/stockselectdlg.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "pickingui/conditiondlgbase.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString ResU(const char* utf8) { return QString::fromUtf8(utf8); }

// Grid cells can be selected but never edited.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

QString DateText(int32_t t) { return QDateTime::fromSecsSinceEpoch(t).toString("yyyy/MM/dd"); }

}  // namespace

CPickTestResultDlg::CPickTestResultDlg(const CConditionSet& test, CPlimoDoc* doc, const PickingUiHooks& hooks,
                                       QWidget* parent, IKeyboardWizard* wizard)
    : QDialog(parent), m_test(test), m_doc(doc), m_hooks(hooks), m_wizard(wizard) {
  setWindowTitle(ResU("条件选股测试结果"));
  auto* all = new QVBoxLayout(this);
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName("1208");
  m_tabs->addTab(ResU("统计数据"));
  m_tabs->addTab(ResU("详细列表"));
  all->addWidget(m_tabs);
  m_text = new QPlainTextEdit(this);
  m_text->setObjectName("1041");
  m_text->setReadOnly(true);
  m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_text->setTabStopDistance(40);
  all->addWidget(m_text, 1);
  m_grid = new QTableWidget(this);
  m_grid->setObjectName("1010");
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->verticalHeader()->hide();
  m_grid->horizontalHeader()->hide();
  m_grid->installEventFilter(this);
  all->addWidget(m_grid, 1);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(ResU("确定"), this);
  ok->setObjectName("1");
  buttons->addStretch();
  buttons->addWidget(ok);
  all->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int t) { OnTabChanged(t); });
  // Row 0 holds the headings: a click there sorts.
  connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (row == 0) OnHeadingClicked(column);
  });

  // The name lookup returns false when there is no open document or the stock is not found.
  m_stats.Build(test.m_testResults, [doc](const std::string& code, int kind, std::string* name) {
    StockRecord* rec = nullptr;
    if (!doc || !doc->m_stockData.IsOpen() || !doc->m_stockData.FindStock(code.c_str(), rec, kind) || !rec) return false;
    *name = zv::FieldString(rec->name, sizeof rec->name);
    return true;
  });
  // CRLF line ends become plain newlines for the text view.
  m_text->setPlainText(zv::UiText(m_stats.SummaryText()).replace("\r\n", "\n"));
  FillGrid();
  OnTabChanged(0);
  resize(900, 520);
}

void CPickTestResultDlg::FillGrid() {
  m_grid->clear();
  // Column 0 holds the name and columns 1..PTC_POSITION hold the values before the position, which
  // is kept but not shown.
  m_grid->setColumnCount(PTC_POSITION + 1);
  m_grid->setRowCount(static_cast<int>(m_stats.m_rows.size()) + 2);
  const QFontMetrics fm(m_grid->font());
  for (int c = 0; c <= PTC_POSITION; ++c) {
    const QString heading = ResU(kPickTestHeadings[c]);
    m_grid->setItem(0, c, Cell(heading));
    // Each column is as wide as its heading plus 16 pixels, and at least 56.
    m_grid->setColumnWidth(c, std::max(fm.horizontalAdvance(heading) + 16, 56));
  }
  auto putRow = [this](int r, const PickTestRow& row, bool average) {
    m_grid->setItem(r, 0, Cell(zv::UiText(row.name)));
    for (int c = 0; c < PTC_POSITION; ++c) {
      // On stock rows the values from PTC_WINS on are counts shown as integers; the average row
      // shows one decimal everywhere. For example, 3 reads 3 on a stock row and 3.0 on the average
      // row.
      const bool count = !average && c >= PTC_WINS;
      m_grid->setItem(r, c + 1, Cell(count ? QString::number(int(row.v[c])) : QString::number(double(row.v[c]), 'f', 1)));
    }
  };
  putRow(1, m_stats.m_average, true);
  for (size_t i = 0; i < m_stats.m_rows.size(); ++i) putRow(int(i) + 2, m_stats.m_rows[i], false);
}

void CPickTestResultDlg::OnTabChanged(int tab) {
  m_text->setVisible(tab == 0);
  m_grid->setVisible(tab == 1);
  if (tab == 1) m_grid->setFocus();
}

void CPickTestResultDlg::OnHeadingClicked(int column) {
  // Only heading columns 1 to 10 sort. Column c sorts by heading index c - 1, and the grid is then
  // rebuilt.
  if (column < 1 || column > 10) return;
  m_stats.SortByHeading(column - 1);
  FillGrid();
}

void CPickTestResultDlg::SelectStock(const std::string& code, int kind) {
  StockRecord* rec = nullptr;
  // The stock is matched by its document name against the rows' names.
  if (!m_doc || !m_doc->m_stockData.IsOpen() || !m_doc->m_stockData.FindStock(code.c_str(), rec, kind) || !rec) return;
  const std::string name = zv::FieldString(rec->name, sizeof rec->name);
  for (size_t i = 0; i < m_stats.m_rows.size(); ++i)
    if (m_stats.m_rows[i].name == name) {
      const int row = int(i) + 2;
      m_grid->setCurrentCell(row, 0);
      // Three rows are left above the found row. For example, row 15 puts row 12 at the top, while
      // any row up to 10 puts row 2 there.
      m_grid->scrollToItem(m_grid->item(row <= 10 ? 2 : row - 3, 0), QAbstractItemView::PositionAtTop);
      return;
    }
  zv::Prompt().Ask(zv::Utf8ToGbk("在列表中未找到该股票!"), std::string(), zv::PB_OK, 0);
}

bool CPickTestResultDlg::OnTypedChar(char c) {
  std::string code;
  int kind = 0;
  bool chosen = false;
  // Returns false when the wizard did not take the key, and true when it did, whether or not a
  // stock was chosen.
  if (!ChooseTypedStock(m_wizard, c, code, kind, chosen)) return false;
  if (chosen) SelectStock(code, kind);
  return true;
}

void CPickTestResultDlg::OpenDetail(int row) {
  // The heading and average rows, and rows past the list, open nothing.
  if (row < 2 || row - 2 >= static_cast<int>(m_stats.m_rows.size())) return;
  const PickTestRow& r = m_stats.m_rows[size_t(row - 2)];
  const int position = static_cast<int>(r.v[PTC_POSITION]);
  if (position < 0 || position >= static_cast<int>(m_test.m_testResults.size())) return;
  CPickTestDetailDlg detail(this);
  detail.SetResult(*m_test.m_testResults[size_t(position)], r.name);
  m_hooks.Run(detail);
}

bool CPickTestResultDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_grid && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_tabs->currentIndex() == 1) {
      OpenDetail(m_grid->currentRow());
      return true;
    }
    // A single unmodified ASCII letter or digit goes to the wizard. Its answer is returned, so a
    // key the wizard does not take reaches the grid.
    if (key->text().size() == 1 && key->modifiers() == Qt::NoModifier) {
      const QChar ch = key->text().at(0);
      if (ch.unicode() < 128 && ch.isLetterOrNumber()) return OnTypedChar(static_cast<char>(ch.unicode()));
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CPickTestResultDlg::accept() {
  // Anything but Yes keeps the window open.
  if (zv::Prompt().Ask(zv::Utf8ToGbk("是否关闭？"), std::string(), zv::PB_YESNO, zv::PI_QUESTION) == zv::PA_YES)
    QDialog::accept();
}

CPickTestDetailDlg::CPickTestDetailDlg(QWidget* parent) : QDialog(parent) {
  auto* all = new QVBoxLayout(this);
  m_grid = new QTableWidget(this);
  m_grid->setObjectName("1010");
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->verticalHeader()->hide();
  m_grid->setColumnCount(7);
  m_grid->setHorizontalHeaderLabels(
      {ResU("序号"), ResU("买进时间"), ResU("买进价格"), ResU("卖出时间"), ResU("卖出价格"), ResU("收益率%"), ResU("结果")});
  all->addWidget(m_grid, 1);
  auto* ok = new QPushButton(ResU("确定"), this);
  ok->setObjectName("1");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  all->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { QDialog::accept(); });
  resize(640, 420);
}

void CPickTestDetailDlg::SetResult(const CPickTestResult& result, const std::string& gbkName) {
  setWindowTitle(zv::UiText(gbkName) + ResU("条件选股测试明细"));
  m_grid->setRowCount(static_cast<int>(result.trades.size()));
  // Result codes 0..2 map to success, failure and unfinished; any other code shows an empty cell.
  static const char* const kResults[] = {"成功", "失败", "未完成"};
  for (size_t i = 0; i < result.trades.size(); ++i) {
    const PickTradeRecord& t = result.trades[i];
    const int r = static_cast<int>(i);
    m_grid->setItem(r, 0, Cell(QString::number(r + 1)));
    m_grid->setItem(r, 1, Cell(DateText(t.buyTime)));
    m_grid->setItem(r, 2, Cell(QString::number(double(t.buyPrice), 'f', 2)));
    m_grid->setItem(r, 3, Cell(DateText(t.sellTime)));
    m_grid->setItem(r, 4, Cell(QString::number(double(t.sellPrice), 'f', 2)));
    m_grid->setItem(r, 5, Cell(QString::number(double(t.returnPct), 'f', 2)));
    m_grid->setItem(r, 6, Cell(ResU(t.result >= 0 && t.result <= 2 ? kResults[t.result] : "")));
  }
  m_grid->setColumnWidth(0, 50);
  m_grid->setColumnWidth(1, 100);
  m_grid->setColumnWidth(2, 80);
  m_grid->setColumnWidth(3, 100);
  m_grid->setColumnWidth(4, 80);
  m_grid->setColumnWidth(5, 80);
  m_grid->setColumnWidth(6, 70);
}
