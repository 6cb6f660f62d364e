/*
 * Holds the alert dialogs: a three-box method dialog, a condition editor built on
 * CConditionDlgBase, the system dialog over CAlarmStore and CAlarmScan, and a self-closing warning
 * popup. The system dialog edits the store in place: add, edit and delete each run a
 * CAlarmConditionDlg through runEditor, copy the result into the store with SaveCondition and then
 * call SaveAlarmFile. Condition changes are refused while the scan runs. Row i of the condition
 * list is store condition i, and hit rows are counted back from the store's newest hit. A
 * 10-second timer recomputes the stock counts and the current prices.
 */
#include "pickingui/alarmdlgs.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "formula/formularcontent.h"
#include "formulaui/formulartreectrl.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "quoteboard/reportview.h"

namespace {

QString AlarmU(const char* utf8) { return QString::fromUtf8(utf8); }

// Both the message and the title "提示" go to the prompt service as GBK; the result is its answer
// code, which callers compare with zv::PA_YES.
int AskAlarm(const char* utf8, int buttons, int icon) {
  return zv::Prompt().Ask(zv::Utf8ToGbk(utf8), zv::Utf8ToGbk("提示"), buttons, icon);
}

// The object name carries the numeric id; with auto-default off, a focused button does not become
// the dialog's default for Enter.
QPushButton* AlarmButton(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(AlarmU(text), parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

// Returns 0 when there is no document, the stock table is closed or the code is not found;
// NowAndChange shows 0 as "-".
float LatestPrice(CPlimoDoc* doc, const std::string& code, int kind) {
  StockRecord* rec = nullptr;
  if (!doc || !doc->m_stockData.IsOpen() || !doc->m_stockData.FindStock(code.c_str(), rec, kind) || !rec) return 0;
  return rec->price;
}

}  // namespace

// ---- 预警方法 ----

CAlarmMethodDlg::CAlarmMethodDlg(const uint8_t (&flags)[3], QWidget* parent) : QDialog(parent) {
  // The flags are read in the order sound, popup, keep monitoring, and any nonzero byte checks its
  // box.
  setWindowTitle(AlarmU("预警方法"));
  auto* all = new QVBoxLayout(this);
  m_sound = new QCheckBox(AlarmU("发出声音"), this);
  m_popup = new QCheckBox(AlarmU("弹出预警框"), this);
  m_keep = new QCheckBox(AlarmU("预警后保持监控"), this);
  m_sound->setObjectName("1086");
  m_popup->setObjectName("1087");
  m_keep->setObjectName("1088");
  m_sound->setChecked(flags[0]);
  m_popup->setChecked(flags[1]);
  m_keep->setChecked(flags[2]);
  for (QCheckBox* c : {m_sound, m_popup, m_keep}) all->addWidget(c);
  auto* box = new QDialogButtonBox(this);
  box->addButton(AlarmU("确定"), QDialogButtonBox::AcceptRole);
  box->addButton(AlarmU("取消"), QDialogButtonBox::RejectRole);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  all->addWidget(box);
}

// Writes 0 or 1 into each flag, in the same order the constructor read them.
void CAlarmMethodDlg::Read(uint8_t (&flags)[3]) const {
  flags[0] = m_sound->isChecked();
  flags[1] = m_popup->isChecked();
  flags[2] = m_keep->isChecked();
}

// ---- 设置预警条件 ----

CAlarmConditionDlg::CAlarmConditionDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, const CAlarmStore& store,
                                       QWidget* parent, IKeyboardWizard* wizard)
    : CConditionDlgBase(doc, hooks, parent, wizard), m_store(store) {
  // The base constructor has already created the condition widgets, so they can be relabelled and
  // laid out here. OnInitDialog runs last because it needs m_pStockList.
  zv::InstallHelpKey(this);
  setWindowTitle(AlarmU("设置预警条件"));
  auto* all = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(AlarmU("预警名称:"), this));
  m_name = new QLineEdit(this);
  m_name->setObjectName("1041");
  // The name is kept to 15 characters; Check and SaveCondition also cut the GBK name to 15 bytes.
  m_name->setMaxLength(15);
  nameRow->addWidget(m_name);
  m_methodButton = AlarmButton(this, 1119, "预警方法");
  nameRow->addWidget(m_methodButton);
  all->addLayout(nameRow);
  all->addWidget(BuildConditionPanel(), 1);
  m_addButton->setText(AlarmU("加入公式"));
  m_deleteButton->setText(AlarmU("删除公式"));
  m_andRadio->setText(AlarmU("与"));
  m_orRadio->setText(AlarmU("或"));
  // MakeStockList puts the base's event filter on the list, so letters and digits typed into it
  // add single stocks through the wizard.
  m_pStockList = MakeStockList(this, 1081);
  m_pStockList->setMaximumHeight(120);
  all->addWidget(m_pStockList);
  auto* rangeButtons = new QHBoxLayout;
  m_addStocks = AlarmButton(this, 1111, "加入");
  m_delStocks = AlarmButton(this, 1015, "删除");
  rangeButtons->addWidget(m_addStocks);
  rangeButtons->addWidget(m_delStocks);
  rangeButtons->addStretch();
  auto* ok = AlarmButton(this, 1, "确定");
  auto* cancel = AlarmButton(this, 2, "取消");
  rangeButtons->addWidget(ok);
  rangeButtons->addWidget(cancel);
  all->addLayout(rangeButtons);
  connect(m_addStocks, &QPushButton::clicked, this, [this] { OnAddStocks(); });
  connect(m_delStocks, &QPushButton::clicked, this, [this] { OnDeleteStocks(); });
  connect(m_methodButton, &QPushButton::clicked, this, [this] { OnMethod(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  OnInitDialog();
}

// Base setup (tabs, hidden relation widgets) runs first. The two alarm roots are then added ahead
// of the formula kinds, and OnTabChanged re-adds them after a tab reload.
void CAlarmConditionDlg::OnInitDialog() {
  CConditionDlgBase::OnInitDialog();
  InitStockRangeColumns(m_pStockList);
  m_tree->AddSpecialRoot(COND_PRICE_ALARM, false);
  m_tree->AddSpecialRoot(COND_RISE_ALARM, false);
  m_tree->FillTree(FORMULAR_INDICATOR, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_CONDITION, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  if (m_tree->topLevelItemCount() > 0) m_tree->scrollToItem(m_tree->topLevelItem(0));
}

// ReadStockRange rebuilds m_stockRange from the rows. The range is then expanded into this class's
// own m_stocks, the list that Check tests and SaveCondition copies.
void CAlarmConditionDlg::OnStockListChanged() {
  ReadStockRange();
  m_stocks.clear();
  // The quote board's source adds its page (range 3000).
  ExpandStockRange(m_pDoc, m_stockRange, m_stocks,
                   BoardOf(m_pDoc) ? BoardOf(m_pDoc)->RangeSource() : nullptr);
}

// Copies a stored condition into the controls. The fourth flag carries the spare byte so that
// SaveCondition writes it back unchanged.
void CAlarmConditionDlg::LoadCondition(const CAlarmCondition& c) {
  m_andOr = c.combine ? 1 : 0;
  ShowAndOr();
  m_flags[0] = c.sound;
  m_flags[1] = c.popup;
  m_flags[2] = c.keepMonitoring;
  m_flags[3] = c.spare;
  m_name->setText(zv::UiText(zv::FieldString(c.name, sizeof c.name)));
  m_conditions = c.conditions;
  RefreshConditionList();
  m_pStockList->clear();
  for (const StockRangeItem& r : c.range) AddRangeEntry(r);
  // Selecting the first row gives a following 删除 a target.
  if (m_pStockList->topLevelItemCount() > 0 && m_pStockList->selectedItems().isEmpty())
    m_pStockList->topLevelItem(0)->setSelected(true);
  OnStockListChanged();
}

// Writes the editor's state into a condition. The caller decides whether that is a new store entry
// or the edited one.
void CAlarmConditionDlg::SaveCondition(CAlarmCondition& c) const {
  c.combine = m_andOr == 1 ? 1 : 0;
  c.sound = m_flags[0];
  c.popup = m_flags[1];
  c.keepMonitoring = m_flags[2];
  c.spare = m_flags[3];
  // Zeroing first leaves every byte after the copied name at 0.
  std::memset(c.name, 0, sizeof c.name);
  zv::CopyGbkField(c.name, sizeof c.name, zv::Utf8ToGbk(m_name->text().toStdString()).substr(0, 15));
  c.conditions = m_conditions;
  c.range = m_stockRange;
  c.stocks.clear();
  for (const StockListItem& s : m_stocks) {
    // Value-initialisation leaves the eighth code byte at 0, so a saved stock starts unmarked, and
    // AddConditionRow counts it as not yet hit.
    AlarmStockItem a{};
    std::memcpy(a.code, s.code, 7);  // the eighth byte is the hit mark
    a.kind = s.kind;
    c.stocks.push_back(a);
  }
}

void CAlarmConditionDlg::OnMethod() {
  // Only the first three flags go through the method dialog; the spare fourth byte is left alone,
  // and nothing changes unless the dialog is accepted.
  uint8_t three[3] = {m_flags[0], m_flags[1], m_flags[2]};
  CAlarmMethodDlg dlg(three, this);
  if (m_hooks.Run(dlg) != QDialog::Accepted) return;
  dlg.Read(three);
  std::copy(three, three + 3, m_flags);
}

bool CAlarmConditionDlg::Check() {
  // ReadAndOr runs first so that m_andOr matches the radios when SaveCondition follows.
  ReadAndOr();
  std::string name = zv::Utf8ToGbk(m_name->text().trimmed().toStdString());
  if (name.empty() && !m_conditions.empty()) {
    name = zv::FieldString(m_conditions.front().name, sizeof m_conditions.front().name);
    // Cut on a character boundary: a GBK lead byte is >= 0x81.
    size_t cut = 0;
    // Example: six ASCII bytes followed by five two-byte characters (16 bytes) stop at 14, because
    // the last character would end at byte 16; fourteen bytes of characters and then "AB" stop at
    // 15.
    while (cut < name.size()) {
      const size_t step = static_cast<unsigned char>(name[cut]) >= 0x81 ? 2 : 1;
      if (cut + step > 15) break;
      cut += step;
    }
    name.resize(cut);
    m_name->setText(zv::UiText(name));
  }
  // Duplicate names are refused, skipping the condition being edited (m_index, -1 for a new one).
  // An empty name is never called a duplicate.
  for (size_t i = 0; i < m_store.m_conditions.size(); ++i)
    if (static_cast<int>(i) != m_index && !name.empty() &&
        zv::FieldString(m_store.m_conditions[i]->name, 16) == name)
      return Tell("预警名重复，请重新设置！");
  // The checks run in this order: duplicate name, empty expanded stock list, no conditions. Tell
  // returns false, which keeps the editor open.
  if (m_stocks.empty()) return Tell("请重新设置股票范围！");
  if (m_conditions.empty()) return Tell("请重新设置条件！");
  return true;
}

void CAlarmConditionDlg::accept() {
  // The dialog closes on 确定 only when every check passes; 取消 still goes straight to reject.
  if (Check()) QDialog::accept();
}

// ---- 预警系统 ----

CAlarmSystemDlg::CAlarmSystemDlg(CAlarmStore& store, CAlarmScan& scan, CPlimoDoc* doc, const PickingUiHooks& hooks,
                                 QWidget* parent, IKeyboardWizard* wizard)
    : QDialog(parent), m_store(store), m_scan(scan), m_doc(doc), m_hooks(hooks), m_wizard(wizard) {
  // The dialog is modeless. The scan, store and document are borrowed and must outlive it.
  zv::InstallHelpKey(this);
  setWindowTitle(AlarmU("预警系统"));
  setModal(false);
  // Each column is given as a header text and a width, in that order.
  auto makeList = [this](int id, std::initializer_list<std::pair<const char*, int>> columns) {
    auto* t = new QTreeWidget(this);
    t->setObjectName(QString::number(id));
    t->setRootIsDecorated(false);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList heads;
    for (auto& c : columns) heads << AlarmU(c.first);
    t->setHeaderLabels(heads);
    int i = 0;
    for (auto& c : columns) t->setColumnWidth(i++, c.second);
    return t;
  };
  m_conditions = makeList(1005, {{"预警条件", 125}, {"监控股票", 125}, {"预警数", 125}});
  m_hits = makeList(1011, {{"股票代码", 75}, {"预警条件", 75}, {"预警时间", 120}, {"预警价格", 75}, {"现价/盈亏", 120}});
  m_add = AlarmButton(this, 1006, "新增条件");
  m_edit = AlarmButton(this, 1012, "修改条件");
  m_delete = AlarmButton(this, 1007, "删除条件");
  m_clear = AlarmButton(this, 1013, "清除记录");
  m_clearAll = AlarmButton(this, 1009, "全部清除");
  m_toggle = AlarmButton(this, 1, "启动预警");
  m_close = AlarmButton(this, 2, "关闭");
  auto* all = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(m_conditions, 1);
  auto* condButtons = new QVBoxLayout;
  for (QPushButton* b : {m_add, m_edit, m_delete}) condButtons->addWidget(b);
  condButtons->addStretch();
  top->addLayout(condButtons);
  all->addLayout(top);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_hits, 1);
  auto* hitButtons = new QVBoxLayout;
  for (QPushButton* b : {m_clear, m_clearAll}) hitButtons->addWidget(b);
  hitButtons->addStretch();
  for (QPushButton* b : {m_toggle, m_close}) hitButtons->addWidget(b);
  bottom->addLayout(hitButtons);
  all->addLayout(bottom, 1);
  resize(760, 480);
  connect(m_add, &QPushButton::clicked, this, [this] { OnAddCondition(); });
  connect(m_edit, &QPushButton::clicked, this, [this] { OnEditCondition(); });
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteCondition(); });
  connect(m_clear, &QPushButton::clicked, this, [this] { OnClearHits(); });
  connect(m_clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
  connect(m_toggle, &QPushButton::clicked, this, [this] { ToggleAlarm(); });
  connect(m_close, &QPushButton::clicked, this, [this] { close(); });
  // By default the editor runs through the hooks' Run; tests may assign another function that
  // returns the dialog code.
  runEditor = [this](CAlarmConditionDlg& d) { return m_hooks.Run(d); };
  // Rows are built in store order, so a row's index is the store index that the edit, delete and
  // refresh handlers use.
  for (int i = 0; i < static_cast<int>(m_store.m_conditions.size()); ++i) AddConditionRow(i);
  for (int i = 0; i < static_cast<int>(m_store.m_hits.size()); ++i) FormatAlarmHit(i);
  ShowRunState();
  m_refresh.setInterval(10000);
  connect(&m_refresh, &QTimer::timeout, this, [this] { RefreshRows(); });
  m_refresh.start();
}

// Collects the used names and returns the first "预警n" not among them. Example: with 预警0 and 预警1
// taken, it returns 预警2. The comparison is done in GBK, the encoding of the stored fields.
std::string CAlarmSystemDlg::NextAlarmName(const CAlarmStore& store) {
  std::set<std::string> used;
  for (const auto& c : store.m_conditions) used.insert(zv::FieldString(c->name, sizeof c->name));
  for (int n = 0; n < 1000; ++n) {
    const std::string name = zv::Utf8ToGbk("预警") + std::to_string(n);
    if (!used.count(name)) return name;
  }
  return {};
}

void CAlarmSystemDlg::AddConditionRow(int index) {
  const CAlarmCondition& c = *m_store.m_conditions[static_cast<size_t>(index)];
  // An existing row at this index is rewritten; an index equal to the row count appends a new row.
  auto* row = index < m_conditions->topLevelItemCount() ? m_conditions->topLevelItem(index)
                                                          : new QTreeWidgetItem(m_conditions);
  int marked = 0;
  // A stock whose eighth code byte is nonzero counts as hit. Example: three stocks with one marked
  // show 3 and 1.
  for (const AlarmStockItem& s : c.stocks) marked += s.code[7] ? 1 : 0;
  row->setText(0, zv::UiText(zv::FieldString(c.name, sizeof c.name)));
  row->setText(1, QString::number(c.stocks.size()));
  row->setText(2, QString::number(marked));
}

// "现价/盈亏". A stock without a price (not in the table, not traded yet) has no change: the
// price 0 would read as a loss of 100 %.
QString CAlarmSystemDlg::NowAndChange(float now, float hit) {
  // The test !(now > 0) also rejects NaN and negative prices.
  if (!(now > 0)) return QStringLiteral("-");
  // A hit price of 0 shows 0.00% instead of dividing by zero.
  if (hit == 0) return QString::asprintf("%.2f/0.00%%", static_cast<double>(now));
  // Example: now 10.5 and hit 10 give (0.5 × 100) / 10 = 5, shown as "10.50/5.00%".
  QString change = QString::asprintf("%.2f", static_cast<double>((now - hit) * 100 / hit));
  // A loss too small to show is no loss: a hit price read back from its text may lie a float step above.
  if (change == QLatin1String("-0.00")) change.remove(0, 1);
  return QString::asprintf("%.2f/", static_cast<double>(now)) + change + QLatin1Char('%');
}

void CAlarmSystemDlg::FormatAlarmHit(int index) {
  const AlarmHitRecord& h = m_store.m_hits[static_cast<size_t>(index)];
  // The list keeps 2000 rows; the store keeps more.
  if (m_hits->topLevelItemCount() > 2000) delete m_hits->topLevelItem(0);
  auto* row = new QTreeWidgetItem(m_hits);
  const std::string code = zv::FieldString(h.code, sizeof h.code);
  row->setText(0, zv::UiText(code));
  // A condition index of -1 names a trend-line alert. Any other index outside the store leaves the
  // condition column blank.
  if (h.conditionIndex == -1)
    row->setText(1, AlarmU("趋势线预警"));
  else if (h.conditionIndex >= 0 && h.conditionIndex < static_cast<int>(m_store.m_conditions.size()))
    row->setText(1, zv::UiText(zv::FieldString(m_store.m_conditions[static_cast<size_t>(h.conditionIndex)]->name, 16)));
  // The hit time is seconds since the epoch, shown in local time without the year.
  row->setText(2, QDateTime::fromSecsSinceEpoch(h.time).toString(QStringLiteral("MM/dd HH:mm:ss")));
  row->setText(3, QString::asprintf("%.2f", static_cast<double>(h.price)));
  // The stock kind goes into the code cell's user data, so that RefreshRows can look the stock up
  // again.
  row->setText(4, NowAndChange(LatestPrice(m_doc, code, h.kind), h.price));
  row->setData(0, Qt::UserRole, h.kind);
}

// The refresh writes the current price and change into "现价/盈亏"; "预警价格" keeps the price at the hit.
void CAlarmSystemDlg::RefreshRows() {
  // Both counts bound the loop, so rows and store entries that lack a partner are skipped.
  for (int i = 0; i < m_conditions->topLevelItemCount() && i < static_cast<int>(m_store.m_conditions.size()); ++i)
    AddConditionRow(i);
  for (int i = 0; i < m_hits->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = m_hits->topLevelItem(i);
    // The base is the two-decimal text from FormatAlarmHit, so later changes are measured from the
    // rounded hit price.
    const float hit = row->text(3).toFloat();
    const float now = LatestPrice(m_doc, zv::Utf8ToGbk(row->text(0).toStdString()), row->data(0, Qt::UserRole).toInt());
    row->setText(4, NowAndChange(now, hit));
  }
}

void CAlarmSystemDlg::ShowRunState() {
  const bool running = m_scan.IsRunning();
  m_toggle->setText(AlarmU(running ? "关闭预警" : "启动预警"));
  // Add, edit and delete are disabled while the scan runs; Refuse repeats this guard for calls
  // made directly.
  for (QPushButton* b : {m_add, m_edit, m_delete}) b->setEnabled(!running);
}

void CAlarmSystemDlg::ToggleAlarm() {
  m_scan.ToggleAlarm();
  ShowRunState();
}

// Returns true, after warning the user, when the running scan forbids a condition change.
bool CAlarmSystemDlg::Refuse() {
  if (!m_scan.IsRunning()) return false;
  AskAlarm("预警系统启动时无法修改条件，请先关闭预警！", zv::PB_OK, zv::PI_WARNING);
  return true;
}

void CAlarmSystemDlg::OnAddCondition() {
  if (Refuse()) return;
  CAlarmConditionDlg dlg(m_doc, m_hooks, m_store, this, m_wizard);
  // If every name up to 预警999 is used the field starts empty, and Check then fills it from the
  // first condition's name.
  dlg.m_name->setText(zv::UiText(NextAlarmName(m_store)));
  if (runEditor(dlg) != QDialog::Accepted) return;
  auto c = std::make_unique<CAlarmCondition>();
  dlg.SaveCondition(*c);
  m_store.m_conditions.push_back(std::move(c));
  // The new condition is last in the store, so its row is appended at the same index before the
  // file is written.
  AddConditionRow(static_cast<int>(m_store.m_conditions.size()) - 1);
  m_store.SaveAlarmFile();
}

void CAlarmSystemDlg::OnEditCondition() {
  if (Refuse()) return;
  QTreeWidgetItem* row = m_conditions->currentItem();
  // The current row must also be selected; a current but unselected row counts as no choice.
  if (!row || !row->isSelected()) {
    AskAlarm("请首先选中条件！", zv::PB_OK, zv::PI_INFO);
    return;
  }
  const int index = m_conditions->indexOfTopLevelItem(row);
  CAlarmCondition& c = *m_store.m_conditions[static_cast<size_t>(index)];
  CAlarmConditionDlg dlg(m_doc, m_hooks, m_store, this, m_wizard);
  dlg.LoadCondition(c);
  // m_index lets Check skip this condition in the duplicate-name test.
  dlg.m_index = index;
  if (runEditor(dlg) == QDialog::Accepted) {
    dlg.SaveCondition(c);
    m_store.SaveAlarmFile();
  }
  // The row is redrawn even when the edit is cancelled.
  AddConditionRow(index);
}

void CAlarmSystemDlg::OnDeleteCondition() {
  if (Refuse()) return;
  QList<QTreeWidgetItem*> rows = m_conditions->selectedItems();
  if (rows.isEmpty()) {
    AskAlarm("请首先选中条件！", zv::PB_OK, zv::PI_INFO);
    return;
  }
  if (AskAlarm("真的删除？", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  std::vector<int> indexes;
  for (QTreeWidgetItem* r : rows) indexes.push_back(m_conditions->indexOfTopLevelItem(r));
  // Erasing from the highest index down keeps the lower indexes valid. Example: rows 1 and 3 erase
  // 3 first and then 1.
  std::sort(indexes.rbegin(), indexes.rend());
  for (int i : indexes) {
    m_store.m_conditions.erase(m_store.m_conditions.begin() + i);
    delete m_conditions->topLevelItem(i);
  }
  // Hits name their condition by position.
  m_store.m_hits.clear();
  m_hits->clear();
  m_store.SaveAlarmFile();
}

void CAlarmSystemDlg::OnClearHits() {
  QList<QTreeWidgetItem*> rows = m_hits->selectedItems();
  if (rows.isEmpty()) {
    AskAlarm("请首先选中预警结果！", zv::PB_OK, zv::PI_INFO);
    return;
  }
  if (AskAlarm("删除预警结果？", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  // Rows beyond the list's 2000 are the newest hits: a row's hit is counted from the end.
  const int offset = static_cast<int>(m_store.m_hits.size()) - m_hits->topLevelItemCount();
  std::vector<int> indexes;
  for (QTreeWidgetItem* r : rows) indexes.push_back(m_hits->indexOfTopLevelItem(r));
  // Descending order keeps the unerased indexes valid, as in OnDeleteCondition.
  std::sort(indexes.rbegin(), indexes.rend());
  for (int i : indexes) {
    if (i + offset >= 0 && i + offset < static_cast<int>(m_store.m_hits.size()))
      m_store.m_hits.erase(m_store.m_hits.begin() + (i + offset));
    delete m_hits->topLevelItem(i);
  }
  m_store.SaveAlarmFile();
}

void CAlarmSystemDlg::OnClearAll() {
  // After confirmation, both the store's hits and the list are emptied, and the file is rewritten.
  if (AskAlarm("删除全部预警结果？", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  m_store.m_hits.clear();
  m_hits->clear();
  m_store.SaveAlarmFile();
}

// Each of the five cells is cut to 19 characters before conversion to GBK, with tabs between the
// cells and CRLF after each row.
std::string CAlarmSystemDlg::HitsText() const {
  std::string out;
  for (int i = 0; i < m_hits->topLevelItemCount(); ++i) {
    for (int c = 0; c < 5; ++c) {
      std::string cell = zv::Utf8ToGbk(m_hits->topLevelItem(i)->text(c).left(19).toStdString());
      out += cell;
      out += c < 4 ? "\t" : "\r\n";
    }
  }
  return out;
}

// ---- 预警警告 ----

CAlarmWarnDlg::CAlarmWarnDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(AlarmU("预警警告"));
  // The popup is modeless and closes itself 15 seconds after it is built; AddLine does not restart
  // that timer.
  setModal(false);
  auto* all = new QVBoxLayout(this);
  m_list = new QListWidget(this);
  m_list->setObjectName("1005");
  all->addWidget(m_list, 1);
  auto* buttons = new QHBoxLayout;
  auto* analyse = AlarmButton(this, 1, "分析窗口");
  auto* system = AlarmButton(this, 1006, "预警系统");
  auto* closeButton = AlarmButton(this, 2, "关闭");
  buttons->addWidget(analyse);
  buttons->addWidget(system);
  buttons->addWidget(closeButton);
  all->addLayout(buttons);
  resize(320, 220);
  connect(analyse, &QPushButton::clicked, this, [this] { OnAnalyse(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnAnalyse(); });
  connect(system, &QPushButton::clicked, this, [this] {
    // openSystem is optional; with none set the button does nothing.
    if (openSystem) openSystem();
  });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  m_life.setSingleShot(true);
  m_life.setInterval(15000);
  connect(&m_life, &QTimer::timeout, this, [this] { close(); });
  m_life.start();
}

// The kind is kept on the line for OnAnalyse. Past 500 lines the oldest is removed, and the view
// follows the newest.
void CAlarmWarnDlg::AddLine(const QString& text, int kind) {
  auto* item = new QListWidgetItem(text, m_list);
  item->setData(Qt::UserRole, kind);
  if (m_list->count() > 500) delete m_list->takeItem(0);
  m_list->scrollToBottom();
}

// Uses the selected line, or else the last one. The code is the text before the first ':' and must
// be 4 or 6 characters. Once the length passes, the popup closes and returns true even if
// openChart is unset.
bool CAlarmWarnDlg::OnAnalyse() {
  if (m_list->count() == 0) return false;
  QListWidgetItem* item = m_list->currentItem();
  if (!item || !item->isSelected()) item = m_list->item(m_list->count() - 1);
  const QString code = item->text().section(QLatin1Char(':'), 0, 0);
  if (code.size() != 4 && code.size() != 6) return false;
  if (openChart) openChart(zv::Utf8ToGbk(code.toStdString()), item->data(Qt::UserRole).toInt());
  close();
  return true;
}
