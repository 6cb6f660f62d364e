/*
 * Loads the default rates, reads the saved rate file over them, and shows one exchange's five
 * classes by five rates in a read-only grid. A double-click opens the hidden label and numeric
 * edit on one cell. Losing focus, switching tabs or pressing OK commits that cell: the grid shows
 * the typed text, and m_rates changes only when the text parses as a number. FillCells redraws the
 * grid from m_rates, so text that did not parse disappears on the next tab switch. OK writes all
 * of m_rates to the file and keeps the dialog open if the write fails.
 */
#include "settings/investtraderatedlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/edits/numericedit.h"
#include "controls/uitext.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString RateText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

const char* const kRateClassNames[5] = {"A股", "B股", "债券", "基金", "投资基金"};
const char* const kRateNames[5] = {"印花税", "佣金", "最低佣金", "过户费", "最低过户费"};

// Maps a grid column to a field in the same order as kRateNames, so column 2 of a class row is its
// minCommission; i must be 0–4, as every grid column is.
double& RateField(FeeRateClass& c, int i) {
  double* f[5] = {&c.stampTax, &c.commission, &c.minCommission, &c.transferFee, &c.minTransferFee};
  return *f[i];
}

}  // namespace

CTradeRateDlg::CTradeRateDlg(QWidget* parent) : QDialog(parent) {
  m_rates = DefaultFeeRates();
  ReadFeeRates(m_rates, FeeRatePath());
  setWindowTitle(RateText("交易费率"));
  auto* top = new QVBoxLayout(this);
  m_tab = new QTabBar(this);
  m_tab->setExpanding(false);
  top->addWidget(m_tab);
  m_grid = new QTableWidget(5, 5, this);
  // Cells are never edited in place; every change goes through m_edit so that it also reaches
  // m_rates.
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setFixedSize(560, 180);
  for (int c = 0; c < 5; ++c) m_grid->setColumnWidth(c, 84);
  top->addWidget(m_grid);
  m_editLabel = new QLabel(this);
  m_edit = new CNumericEdit(this);
  top->addWidget(m_editLabel);
  top->addWidget(m_edit);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(RateText("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(RateText("取消"), QDialogButtonBox::RejectRole);
  top->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CTradeRateDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CTradeRateDlg::reject);
  connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { OnDblClickGrid(r, c); });
  connect(m_edit, &QLineEdit::editingFinished, this, [this] { OnKillfocusEdit(); });
  // Focus-out is caught here as well as through editingFinished, so the cell is committed even
  // when that signal does not come; a second call finds the edit hidden and returns.
  m_edit->installEventFilter(this);
  OnInitDialog();
}

void CTradeRateDlg::OnInitDialog() {
  // Adding the first tab makes it current; signals are blocked and the handler is connected only
  // afterwards, so OnSelchangeTab does not run before the grid has its headers.
  const QSignalBlocker block(m_tab);
  m_tab->addTab(RateText("上海交易所"));
  m_tab->addTab(RateText("深圳交易所"));
  connect(m_tab, &QTabBar::currentChanged, this, [this](int t) { OnSelchangeTab(t); });
  QStringList rows, cols;
  for (const char* n : kRateClassNames) rows << RateText(n);
  for (const char* n : kRateNames) cols << RateText(n);
  m_grid->setVerticalHeaderLabels(rows);
  m_grid->setHorizontalHeaderLabels(cols);
  FillCells();
  m_edit->hide();
  m_editLabel->hide();
}

void CTradeRateDlg::FillCells() {
  // Tab 1 selects the second block; any other index, including -1 when there is no tab, selects
  // block 0. "%.4f" shows 0.001 as 0.0010.
  FeeRateBlock& b = m_rates.blocks[m_tab->currentIndex() == 1 ? 1 : 0];
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      m_grid->setItem(r, c, new QTableWidgetItem(QString::fromStdString(zv::Format("%.4f", RateField(b.classes[r], c)))));
}

void CTradeRateDlg::OnSelchangeTab(int) {
  if (!m_edit->isHidden()) OnKillfocusEdit();
  FillCells();
}

void CTradeRateDlg::OnDblClickGrid(int row, int column) {
  // Only rate cells: the title row and column name no rate.
  if (row < 0 || row >= 5 || column < 0 || column >= 5) return;
  m_nEditRow = row;
  m_nEditCol = column;
  m_editLabel->setText(RateText(kRateClassNames[row]) + RateText(" 的 ") + RateText(kRateNames[column]));
  // Starts from the text the cell shows, which is either the four-decimal form or earlier text
  // that did not parse.
  m_edit->setText(m_grid->item(row, column)->text());
  m_editLabel->show();
  m_edit->show();
  m_edit->setFocus();
  m_edit->selectAll();
}

void CTradeRateDlg::OnKillfocusEdit() {
  // Repeat calls do nothing, because the first call hides the edit and resets the row and column
  // to -1.
  if (m_nEditRow < 0 || m_nEditCol < 0 || m_edit->isHidden()) return;
  const QString text = m_edit->text();
  bool ok = false;
  // If the text does not parse, ok stays false: the cell still shows "abc", but m_rates keeps the
  // old value and OK writes that value.
  const double v = text.toDouble(&ok);
  m_grid->item(m_nEditRow, m_nEditCol)->setText(text);
  if (ok) RateField(m_rates.blocks[m_tab->currentIndex() == 1 ? 1 : 0].classes[m_nEditRow], m_nEditCol) = v;
  m_edit->hide();
  m_editLabel->hide();
  m_nEditRow = m_nEditCol = -1;
}

bool CTradeRateDlg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_edit && e->type() == QEvent::FocusOut) OnKillfocusEdit();
  return QDialog::eventFilter(watched, e);
}

bool CTradeRateDlg::OnOK() {
  if (!m_edit->isHidden()) OnKillfocusEdit();
  if (!WriteFeeRates(m_rates, FeeRatePath())) {
    zv::Prompt().Ask(zv::Utf8ToGbk("无法写入文件 cfg/rate.dat."), "", zv::PB_OK, zv::PI_ERROR);
    return false;
  }
  return true;
}

void CTradeRateDlg::accept() {
  // Only a successful write closes the dialog; reject writes nothing, so Cancel discards every
  // change held in m_rates.
  if (OnOK()) QDialog::accept();
}
