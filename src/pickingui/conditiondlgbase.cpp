/*
 * Provides the shared base of the condition editors: a formula tree, a parameter view, line,
 * relation, value and period combos, and a list of the chosen ConditionItem records in
 * m_conditions. Derived dialogs build the widgets through the constructor, place them with
 * BuildConditionPanel and then call OnInitDialog, which hides the condition fields until a tree
 * choice needs them. A tree selection runs OnSelchangedTree, which refills the periods and lines
 * and ends in ApplyRelationRule to show the value fields. OnAddCondition builds a record through
 * CheckBeforeRun and GetConditionFromControls. An optional stock-range list keeps its entries in
 * item data; ReadStockRange turns them into m_stockRange and expands that into m_stocks, and keys
 * typed into the list go through the keyboard wizard.
 */
#include "pickingui/conditiondlgbase.h"

#include "pickingui/paramoptimizedlg.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>

#include "controls/stockselect/stockselectdlg.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/hooks.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"
#include "formulaui/paramrichedit.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"
#include "quoteboard/reportview.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Draw types of the signal lines of a formula.
constexpr int kBuySignalLine = 107;
constexpr int kSellSignalLine = 108;

// The tests run in this order: negative is a single stock, below 20 a market, 20 自选股, 2000–2999
// 条件选股, 1000–1999 板块. Every other code, such as 500 or 3000, shows 报价牌.
const char* RangeTypeText(int32_t code) {
  if (code < 0) return "个股";
  if (code < 20) return "市场";
  if (code == 20) return "自选股";
  if (code >= 2000 && code < 3000) return "条件选股";
  if (code >= 1000 && code < 2000) return "板块";
  return "报价牌";
}

}  // namespace

// Lowercase letters are raised to uppercase. A key that is not a letter or digit returns false, so
// the caller lets the key go on. True means the key was used, with chosen set only if a wizard
// exists, it picks a stock and the code is non-empty.
bool ChooseTypedStock(IKeyboardWizard* wizard, char c, std::string& code, int& kind, bool& chosen) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  chosen = wizard && wizard->ChooseStock(c, c >= 'A', code, kind) && !code.empty();
  return true;
}

CConditionDlgBase::CConditionDlgBase(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent,
                                     IKeyboardWizard* wizard)
    : QDialog(parent), CConditionSet(doc), m_pDoc(doc), m_hooks(hooks), m_wizard(wizard) {
  // Each widget is created with its numeric object name but is not placed in a layout;
  // BuildConditionPanel does that.
  m_confirmReplace = zv::PromptConfirm();
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName("1226");
  m_tabs->setExpanding(false);
  m_tree = new CFormularTreeCtrl(doc, m_hooks.formulas, this);
  m_tree->setObjectName("1065");
  m_paramView = new CParamRichEdit(this);
  m_paramView->setObjectName("1223");
  auto combo = [this](const char* id, bool editable) {
    auto* c = new QComboBox(this);
    c->setObjectName(id);
    c->setEditable(editable);
    return c;
  };
  m_lineBox = combo("1066", false);
  m_relationBox = combo("1067", false);
  m_value1 = combo("1068", true);
  m_value2 = combo("1069", true);
  m_periodBox = combo("1132", false);
  m_value1Label = new QLabel(U("参数1"), this);
  m_value1Label->setObjectName("1083");
  m_value2Label = new QLabel(U("参数2"), this);
  m_value2Label->setObjectName("1084");
  m_meetLabel = new QLabel(U("满足下列条件:"), this);
  m_meetLabel->setObjectName("1224");
  m_conditionList = new QListWidget(this);
  m_conditionList->setObjectName("1079");
  m_andRadio = new QRadioButton(U("条件与"), this);
  m_andRadio->setObjectName("1093");
  m_orRadio = new QRadioButton(U("条件或"), this);
  m_orRadio->setObjectName("1094");
  auto button = [this](const char* id, const char* text) {
    auto* b = new QPushButton(U(text), this);
    b->setObjectName(id);
    b->setAutoDefault(false);
    return b;
  };
  m_addButton = button("1028", "加入条件");
  m_deleteButton = button("1029", "删除条件");
  m_loadButton = button("1009", "调入组合");
  m_saveButton = button("1101", "保存组合");

  // The relation box holds the REL_COUNT relation texts in order, and GetConditionFromControls
  // maps the chosen text back to its index.
  for (int i = 0; i < REL_COUNT; ++i) m_relationBox->addItem(zv::UiText(ConditionRelations()[i]));
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelchangedTree(); });
  // A double-click adds only when a formula or the fundamentals root is current.
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (m_pCurFormula || m_curKind == COND_FUNDAMENTAL) OnAddCondition();
  });
  connect(m_relationBox, &QComboBox::currentIndexChanged, this, [this] { OnRelationChanged(); });
  connect(m_lineBox, &QComboBox::currentIndexChanged, this, [this] { OnLineChanged(); });
  connect(m_addButton, &QPushButton::clicked, this, [this] { OnAddCondition(); });
  connect(m_deleteButton, &QPushButton::clicked, this, [this] { OnDeleteCondition(); });
  connect(m_loadButton, &QPushButton::clicked, this, [this] { OnLoadSet(); });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSaveSet(); });
  // The filter turns Enter in the tree into 加入条件.
  m_tree->installEventFilter(this);
}

CConditionDlgBase::~CConditionDlgBase() = default;

// Must be called once by the derived dialog: it moves the shared widgets into a panel, with
// stretch 2 for the tree side and 3 for the condition side.
QWidget* CConditionDlgBase::BuildConditionPanel() {
  auto* panel = new QWidget(this);
  auto* all = new QHBoxLayout(panel);
  all->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(m_tabs);
  left->addWidget(m_tree, 1);
  m_tree->setMinimumWidth(190);
  all->addLayout(left, 2);
  auto* right = new QVBoxLayout;
  m_paramView->setMinimumHeight(70);
  m_paramView->setMaximumHeight(110);
  right->addWidget(m_paramView);
  auto* grid = new QGridLayout;
  grid->addWidget(m_periodBox, 0, 0);
  grid->addWidget(m_lineBox, 0, 1);
  grid->addWidget(m_relationBox, 0, 2, 1, 2);
  grid->addWidget(m_value1Label, 1, 0);
  grid->addWidget(m_value1, 1, 1);
  grid->addWidget(m_value2Label, 1, 2);
  grid->addWidget(m_value2, 1, 3);
  right->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_addButton);
  buttons->addWidget(m_deleteButton);
  buttons->addWidget(m_loadButton);
  buttons->addWidget(m_saveButton);
  right->addLayout(buttons);
  right->addWidget(m_meetLabel);
  right->addWidget(m_conditionList, 1);
  auto* radios = new QHBoxLayout;
  radios->addWidget(m_andRadio);
  radios->addWidget(m_orRadio);
  radios->addStretch();
  right->addLayout(radios);
  all->addLayout(right, 3);
  return panel;
}

QTreeWidget* CConditionDlgBase::MakeStockList(QWidget* parent, int id) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::number(id));
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The filter is installed on this dialog. eventFilter passes keys to OnStockListChar only when
  // the list is the one stored in m_pStockList.
  list->installEventFilter(this);
  return list;
}

void CConditionDlgBase::OnInitDialog() {
  // Adding the first tab to the empty bar makes it current, which emits currentChanged and fills
  // the tree through OnTabChanged.
  m_tabs->addTab(U("分类"));
  m_tabs->addTab(U("全部"));
  m_tabs->addTab(U("常用"));
  // The tree offers only 修改公式 here.
  m_tree->m_bNewGroup = m_tree->m_bDeleteGroup = m_tree->m_bRenameGroup = 0;
  m_tree->m_bNewFormular = m_tree->m_bDeleteFormular = 0;
  // The extra window stays hidden until OnSelchangedTree finds a formula.
  if (m_pExtraWnd) m_pExtraWnd->hide();
  for (QWidget* w : {static_cast<QWidget*>(m_lineBox), static_cast<QWidget*>(m_relationBox),
                     static_cast<QWidget*>(m_value1), static_cast<QWidget*>(m_value2),
                     static_cast<QWidget*>(m_periodBox)})
    w->hide();
  m_value1Label->hide();
  m_value2Label->hide();
  m_meetLabel->hide();
  ShowAndOr();
}

void CConditionDlgBase::OnTabChanged(int tab) {
  // A tab index of -1 comes when the bar loses its current tab; nothing reloads then.
  if (tab < 0) return;
  // Reload keeps the formula kinds; the special roots follow them again.
  std::vector<int> specials;
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
    const qint64 d = CFormularTreeCtrl::ItemData(m_tree->topLevelItem(i));
    // Top-level items whose data is -9 to -6 are the special roots; Reload would drop them, so
    // they are collected first and added back afterwards.
    if (d <= -6 && d >= -9) specials.push_back(int(d));
  }
  m_tree->Reload(tab);
  for (int k : specials) m_tree->AddSpecialRoot(k, false);
}

// Always returns false, so a check can end with return Tell(...). The prompt has an empty title.
bool CConditionDlgBase::Tell(const char* utf8, int icon) {
  zv::Prompt().Ask(zv::Utf8ToGbk(utf8), std::string(), zv::PB_OK, icon);
  return false;
}

void CConditionDlgBase::ReadAndOr() { m_andOr = m_orRadio->isChecked() ? 1 : 0; }
// m_andOr 0 checks 与 and 1 checks 或; any other value leaves both radios unchecked.
void CConditionDlgBase::ShowAndOr() {
  m_andRadio->setChecked(m_andOr == 0);
  m_orRadio->setChecked(m_andOr == 1);
}

// Compiles the current formula over 20 blank bars with its default parameters, with names
// lowercased, only to learn its line names and draw types. At most 64 lines are kept, the size of
// m_lineDrawTypes. Without a formula the names and types end up cleared.
void CConditionDlgBase::LoadLineNames() {
  m_lineNames.clear();
  std::memset(m_lineDrawTypes, 0, sizeof m_lineDrawTypes);
  if (!m_pCurFormula) return;
  std::vector<KlineRecord> blank(20);
  CFormularEngineExt e(0, 19, blank.data(), m_pCurFormula, IndexSymbolOf(m_pDoc, 0), 0, nullptr, PERIOD_DAY, 1, m_pDoc);
  for (int i = 0; i < m_pCurFormula->ParamCount(); ++i) {
    std::string name = m_pCurFormula->m_paramNames[i];
    zv::GbkAsciiLower(name);
    e.AddParameter(name, m_pCurFormula->m_block.defaultValue[i]);
  }
  e.Compile();
  for (int i = 0; i < e.GetLineCount() && i < 64; ++i) {
    m_lineNames.push_back(CConditionEngine::FormulaLineName(m_pCurFormula, i, m_pDoc));
    m_lineDrawTypes[i] = e.m_drawType[i];
  }
}

void CConditionDlgBase::OnSelchangedTree() {
  int root = 0, group = 0;
  CFormularContent* f = nullptr;
  m_hasItem = m_tree->currentItem() != nullptr;
  m_tree->GetSelection(&root, &group, &f);
  // The two alarm roots have no stored formula, so one is built to stand for the selection; the
  // fundamentals root keeps none.
  if (root == COND_PRICE_ALARM) f = BuildAlarmFormula(0);
  if (root == COND_RISE_ALARM) f = BuildAlarmFormula(1);
  m_curKind = root;
  m_pCurFormula = root == COND_FUNDAMENTAL ? nullptr : f;
  if (root != COND_FUNDAMENTAL && !m_noParamView) m_paramView->SetFormular(m_pCurFormula, FormularParamsPerPeriod(m_pDoc));
  // Signals stay blocked while the combos are refilled, so the relation rule is not applied to
  // half-filled boxes; it runs once at the end.
  m_relationBox->blockSignals(true);
  m_lineBox->blockSignals(true);
  if (m_pCurFormula) {
    // The period chosen before stays chosen when the formula offers it.
    QString keep;
    // The period to keep is the day period's name when the box is empty, its day entry when
    // nothing or the first entry was chosen, and otherwise the current text. If the new formula
    // does not allow that period, the first allowed one is taken.
    if (m_periodBox->count() == 0) keep = zv::UiText(ConditionPeriods()[CONDITION_DAY_INDEX].name);
    else if (m_periodBox->currentIndex() <= 0)
      keep = m_periodBox->count() > CONDITION_DAY_INDEX ? m_periodBox->itemText(CONDITION_DAY_INDEX)
                                                         : zv::UiText(ConditionPeriods()[CONDITION_DAY_INDEX].name);
    else keep = m_periodBox->currentText();
    m_periodBox->clear();
    for (const ConditionPeriod& p : ConditionPeriods())
      if (IsPeriodAllowed(p.code, m_pCurFormula)) m_periodBox->addItem(zv::UiText(p.name));
    const int at = m_periodBox->findText(keep);
    m_periodBox->setCurrentIndex(at >= 0 ? at : 0);
    LoadLineNames();
    m_lineBox->clear();
    m_value1->clear();
    m_value2->clear();
    for (const std::string& n : m_lineNames) {
      m_lineBox->addItem(zv::UiText(n));
      m_value1->addItem(zv::UiText(n));
      m_value2->addItem(zv::UiText(n));
    }
    m_lineBox->setCurrentIndex(m_lineBox->count() ? 0 : -1);
    // With no index and the text "0", each value box starts as the typed number 0 and not as a
    // line.
    m_value1->setCurrentIndex(-1);
    m_value2->setCurrentIndex(-1);
    m_value1->setEditText("0");
    m_value2->setEditText("0");
  }
  // The line box shows only for an indicator with a formula, or for fundamentals.
  const bool lineShown = (root == COND_INDICATOR && m_pCurFormula) || root == COND_FUNDAMENTAL;
  m_lineBox->setVisible(lineShown);
  if (lineShown && !m_noRelation) {
    m_relationBox->show();
    m_value1->show();
    m_meetLabel->show();
  } else {
    for (QWidget* w : {static_cast<QWidget*>(m_relationBox), static_cast<QWidget*>(m_value1),
                       static_cast<QWidget*>(m_value2), static_cast<QWidget*>(m_meetLabel),
                       static_cast<QWidget*>(m_value1Label), static_cast<QWidget*>(m_value2Label)})
      w->hide();
  }
  // For fundamentals, the lines are the fundamental fields, and their draw types stay 0, so no
  // field is treated as a signal line.
  if (root == COND_FUNDAMENTAL) {
    m_lineNames.clear();
    std::memset(m_lineDrawTypes, 0, sizeof m_lineDrawTypes);
    m_lineBox->clear();
    for (const FundamentalItem& item : Fundamentals()) {
      m_lineNames.push_back(item.name);
      m_lineBox->addItem(zv::UiText(item.name));
    }
    m_lineBox->setCurrentIndex(0);
    m_value1->clear();
    m_value2->clear();
    m_value1->setEditText("0");
    m_value2->setEditText("0");
  }
  m_periodBox->setVisible(m_pCurFormula && !m_noPeriod);
  if (m_pExtraWnd) m_pExtraWnd->setVisible(m_pCurFormula != nullptr);
  m_relationBox->blockSignals(false);
  m_lineBox->blockSignals(false);
  ApplyRelationRule();
}

// On a buy or sell signal line the relation and value fields are hidden, even when m_noRelation is
// set. Otherwise, when the line box shows, each value field is shown and enabled exactly when the
// relation text contains its 参数1 or 参数2 placeholder; a relation holding both shows both.
void CConditionDlgBase::ApplyRelationRule() {
  const bool relationShown = !m_relationBox->isHidden();
  const int line = m_lineBox->currentIndex();
  const int draw = line >= 0 && line < 64 && m_curKind != COND_FUNDAMENTAL ? m_lineDrawTypes[line] : 0;
  const bool lineShown = !m_lineBox->isHidden();
  if (draw == kBuySignalLine || draw == kSellSignalLine) {
    for (QWidget* w : {static_cast<QWidget*>(m_relationBox), static_cast<QWidget*>(m_value1),
                       static_cast<QWidget*>(m_value2), static_cast<QWidget*>(m_meetLabel),
                       static_cast<QWidget*>(m_value1Label), static_cast<QWidget*>(m_value2Label)})
      w->hide();
    return;
  }
  if (m_noRelation || !lineShown) return;
  if (!relationShown) {
    m_relationBox->show();
    m_meetLabel->show();
  }
  const QString text = m_relationBox->currentText();
  const bool p1 = text.contains(U("参数1")), p2 = text.contains(U("参数2"));
  m_value1->setVisible(p1);
  m_value1->setEnabled(p1);
  m_value1Label->setVisible(p1);
  m_value2->setVisible(p2);
  m_value2->setEnabled(p2);
  m_value2Label->setVisible(p2);
}

void CConditionDlgBase::OnRelationChanged() { ApplyRelationRule(); }
void CConditionDlgBase::OnLineChanged() { ApplyRelationRule(); }

// The period is found by matching the period box's text against the period names, and stays the
// day period when none matches.
float CConditionDlgBase::GetParamValue(int i) const {
  if (!m_pCurFormula) return 0;
  int period = PERIOD_DAY;
  for (const ConditionPeriod& p : ConditionPeriods())
    if (zv::UiText(p.name) == m_periodBox->currentText()) period = p.code;
  return GetFormularParamValue(i, period, m_pCurFormula, FormularParamsPerPeriod(m_pDoc));
}

int CConditionDlgBase::GetConditionFromControls(ConditionItem& item) {
  m_paramView->GetParamValues(item.params);
  // Unmatched texts leave index 0: the first period and the first relation.
  item.periodIndex = 0;
  for (int i = 0; i < CONDITION_PERIOD_COUNT; ++i)
    if (zv::UiText(ConditionPeriods()[i].name) == m_periodBox->currentText()) item.periodIndex = i;
  // Fundamentals are always read as daily, whatever the period box shows.
  if (item.kind == COND_FUNDAMENTAL) item.periodIndex = CONDITION_DAY_INDEX;
  item.line = m_lineBox->currentIndex() < 0 ? 0 : m_lineBox->currentIndex();
  item.relation = 0;
  for (int i = 0; i < REL_COUNT; ++i)
    if (zv::UiText(ConditionRelations()[i]) == m_relationBox->currentText()) item.relation = i;
  item.value1Line = item.value2Line = -1;
  const QString rel = m_relationBox->currentText();
  // A line chosen from the list stands for the value; a typed number is the value.
  auto read = [&](QComboBox* box, float* value, int32_t* line) {
    const QByteArray text = box->currentText().toLatin1();
    *value = static_cast<float>(std::atof(text.constData()));
    const int at = box->currentIndex();
    if (item.kind != COND_FUNDAMENTAL && at >= 0 && box->currentText() == box->itemText(at)) *line = at;
  };
  if (rel.contains(U("参数1"))) read(m_value1, &item.value1, &item.value1Line);
  if (rel.contains(U("参数2"))) read(m_value2, &item.value2, &item.value2Line);
  const int draw = item.kind != COND_FUNDAMENTAL && item.line < 64 ? m_lineDrawTypes[item.line] : 0;
  // A buy or sell signal line has no relation or values, and its side comes from the draw type
  // instead of the default side.
  if (draw == kBuySignalLine || draw == kSellSignalLine) {
    item.relation = 0;
    item.value1 = item.value2 = 0;
    item.value1Line = item.value2Line = -1;
    item.side = draw == kBuySignalLine ? 0 : 1;
  } else {
    item.side = m_defaultSide;
  }
  if (item.side != m_defaultSide && m_announceSide)
    Tell(item.side == 0 ? "系统将把此条件设为买入条件！" : "系统将把此条件设为卖出条件！");
  // The result is always 1.
  return 1;
}

bool CConditionDlgBase::CheckBeforeRun(ConditionItem& item) {
  // Returns false silently when conditions already exist or when the list is hidden;
  // OnAddCondition therefore swaps the list out before calling it.
  if (!m_conditions.empty() || m_conditionList->isHidden()) return false;
  if (!m_hasItem || (!m_pCurFormula && m_curKind != COND_FUNDAMENTAL)) return Tell("请选择一个条件组合");
  item = ConditionItem{};
  item.kind = m_curKind;
  const std::string name = m_pCurFormula ? m_pCurFormula->m_name : zv::Utf8ToGbk("基本面选股");
  zv::CopyGbkField(item.name, sizeof item.name, name);
  GetConditionFromControls(item);
  // For the two alarm roots the first parameter must be below the second: equal or higher is
  // refused.
  if ((m_curKind == COND_PRICE_ALARM || m_curKind == COND_RISE_ALARM) && item.params[0] >= item.params[1])
    return Tell("指标参数设置不合理！");
  // The bar count is worked out from the finished record, after every field has been read.
  item.barsNeeded = CalcBarsNeeded(item, m_pDoc, 10);
  return true;
}

void CConditionDlgBase::OnAddCondition() {
  if (m_conditionList->isHidden()) return;
  // Built as a run's edited condition is, with the list looked at apart.
  std::vector<ConditionItem> keep;
  keep.swap(m_conditions);
  ConditionItem item{};
  const bool built = CheckBeforeRun(item);
  keep.swap(m_conditions);
  if (!built) return;
  // An item that is byte-for-byte equal to an existing one is refused.
  for (const ConditionItem& c : m_conditions)
    if (std::memcmp(&c, &item, sizeof item) == 0) {
      Tell("指标已选入,请选择其他指标或改变参数!");
      return;
    }
  // The optimisation mode tunes the new condition's parameters on the stock range first.
  if (m_optimizeMode == 1) {
    // The range is read fresh because the optimisation runs on the expanded m_stocks.
    ReadStockRange();
    if (m_stocks.empty()) {
      Tell("必须首先加入股票，才能根据这些股票的数据进行优化参数计算！");
      return;
    }
    CParamOptimizeDlg::OptimizeCondition(m_pDoc, m_hooks, &item, m_stocks, this);
  }
  m_conditions.push_back(item);
  RefreshConditionList();
  // The new condition is appended and selected.
  m_conditionList->setCurrentRow(m_conditionList->count() - 1);
}

void CConditionDlgBase::OnDeleteCondition() {
  const int row = m_conditionList->currentRow();
  // List rows map one-to-one to m_conditions because RefreshConditionList drops unknown conditions
  // from both.
  if (row < 0 || row >= static_cast<int>(m_conditions.size())) {
    Tell("请选择要删除的指标!");
    return;
  }
  m_conditions.erase(m_conditions.begin() + row);
  delete m_conditionList->takeItem(row);
  // The selection stays at the same row, or goes to row 0 when the last row was removed.
  if (m_conditionList->count() > 0) m_conditionList->setCurrentRow(row < m_conditionList->count() ? row : 0);
}

bool CConditionDlgBase::ConditionText(const ConditionItem& item, std::string* text) const {
  const std::string name = zv::FieldString(item.name, sizeof item.name);
  CFormularContent* f = FindFormula(item.kind, name, m_pDoc);
  auto relation = [&](CFormularContent* formula) {
    // Each 参数1 or 参数2 placeholder in the relation text is replaced by the number, or by the
    // formula's line name when a line index is set and the name is non-empty.
    std::string r = item.relation >= 0 && item.relation < REL_COUNT ? ConditionRelations()[item.relation] : "";
    auto put = [&](const char* word, float value, int line) {
      const std::string w = zv::Utf8ToGbk(word);
      const size_t at = r.find(w);
      if (at == std::string::npos) return;
      std::string v = FormatConditionNumber(value);
      if (formula && line >= 0) {
        const std::string ln = CConditionEngine::FormulaLineName(formula, line, m_pDoc);
        if (!ln.empty()) v = ln;
      }
      r.replace(at, w.size(), v);
    };
    put("参数1", item.value1, item.value1Line);
    put("参数2", item.value2, item.value2Line);
    return r;
  };
  // Fundamentals show the field name followed by the relation; a line index out of range shows the
  // first field.
  if (item.kind == COND_FUNDAMENTAL) {
    const int pos = item.line >= 0 && item.line < FUNDAMENTAL_COUNT ? item.line : 0;
    *text = std::string(Fundamentals()[pos].name) + relation(nullptr);
    return true;
  }
  // False when no formula of that kind and name exists.
  if (!f) return false;
  std::string t = f->m_name;
  const int n = f->ParamCount();
  if (n > 0) {
    t += "(";
    // Parameters are listed in brackets, separated by commas, only when the formula has any.
    for (int i = 0; i < n; ++i) t += (i ? "," : "") + FormatConditionNumber(item.params[i]);
    t += ")";
  }
  t += " ";
  if (!m_noPeriod && item.periodIndex >= 0 && item.periodIndex < CONDITION_PERIOD_COUNT)
    t += ConditionPeriods()[item.periodIndex].name;
  t += " ";
  // Only indicators add their line name and relation after the period.
  if (item.kind == COND_INDICATOR) t += CConditionEngine::FormulaLineName(f, item.line, m_pDoc) + relation(f);
  *text = t;
  return true;
}

void CConditionDlgBase::RefreshConditionList() {
  m_conditionList->clear();
  std::vector<ConditionItem> kept;
  for (size_t i = 0; i < m_conditions.size(); ++i) {
    std::string text;
    if (!ConditionText(m_conditions[i], &text)) {
      // An unknown condition is reported by its 1-based position and left out of m_conditions, so
      // the list and the vector stay aligned.
      zv::Prompt().Ask(zv::Utf8ToGbk("第" + std::to_string(i + 1) + "个指标不存在，无法加入！"), std::string(),
                       zv::PB_OK, 0);
      continue;
    }
    kept.push_back(m_conditions[i]);
    // When m_sideInText is set, each line starts with 买入 or 卖出 by its side; side 1 is sell.
    if (m_sideInText) text = zv::Utf8ToGbk(m_conditions[i].side == 1 ? "卖出 " : "买入 ") + text;
    m_conditionList->addItem(zv::UiText(text));
  }
  m_conditions.swap(kept);
}

void CConditionDlgBase::ShowFormulaNote(const CFormularContent* formula) {
  if (formula) ::ShowFormulaNote(this, m_hooks.formulas, formula);
}

void CConditionDlgBase::OnSaveSet() {
  // ReadAndOr runs first so the saved set carries the radios' current choice.
  ReadAndOr();
  if (m_conditions.empty()) {
    Tell("没有可用的条件组合！");
    return;
  }
  std::string path;
  if (m_hooks.chooseSetFile) {
    path = m_hooks.chooseSetFile(this, true);
  } else {
    // Without a file hook, a Qt save dialog gives the path, converted to the local 8-bit encoding.
    path = QFileDialog::getSaveFileName(this, QString(), QString(), "*.TJZ").toLocal8Bit().toStdString();
  }
  if (path.empty()) return;
  SaveConditionSet(path);
  zv::ShowNotices(TakeNotices());
}

void CConditionDlgBase::OnLoadSet() {
  ReadAndOr();
  std::string path;
  if (m_hooks.chooseSetFile) {
    path = m_hooks.chooseSetFile(this, false);
  } else {
    path = QFileDialog::getOpenFileName(this, QString(), QString(), "*.TJZ").toLocal8Bit().toStdString();
  }
  if (path.empty()) return;
  // A result other than 1 leaves the list as it was, after any notices are shown.
  const int loaded = LoadConditions(path, 1);
  zv::ShowNotices(TakeNotices());
  if (loaded != 1) return;
  RefreshConditionList();
  if (m_conditionList->count() > 0) m_conditionList->setCurrentRow(m_conditionList->count() - 1);
  // ShowAndOr shows the combine mode that the loaded set supplied.
  ShowAndOr();
}

void CConditionDlgBase::InitStockRangeColumns(QTreeWidget* list) {
  list->setColumnCount(2);
  list->setHeaderLabels({U("证券名称"), U("类型")});
  list->header()->resizeSection(0, 80);
  list->header()->resizeSection(1, 80);
}

void CConditionDlgBase::AddRangeEntry(const StockRangeItem& item) {
  if (!m_pStockList) return;
  std::string name = zv::FieldString(item.name, sizeof item.name);
  // A negative code is a single stock whose kind is ~code, so -1 is kind 0 and -2 is kind 1.
  if (item.code < 0 && m_pDoc) {
    // A single stock shows its name when the table holds it.
    StockRecord* rec = nullptr;
    if (m_pDoc->m_stockData.IsOpen() && m_pDoc->m_stockData.FindStock(name.c_str(), rec, ~item.code) && rec)
      name = zv::FieldString(rec->name, sizeof rec->name);
  }
  auto* row = new QTreeWidgetItem(m_pStockList, {zv::UiText(name), U(RangeTypeText(item.code))});
  // The code and the raw GBK name bytes are kept on the row, so ReadStockRange rebuilds the item
  // without reading the display text.
  row->setData(0, Qt::UserRole, item.code);
  row->setData(0, Qt::UserRole + 1, QByteArray(item.name, int(strnlen(item.name, sizeof item.name))));
}

void CConditionDlgBase::ReadStockRange() {
  m_stockRange.clear();
  if (!m_pStockList) return;
  for (int i = 0; i < m_pStockList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = m_pStockList->topLevelItem(i);
    StockRangeItem item{};
    const QByteArray name = row->data(0, Qt::UserRole + 1).toByteArray();
    // The rows are read in their order, and each becomes a range item from its stored bytes and
    // code.
    zv::CopyGbkField(item.name, sizeof item.name, name.toStdString());
    item.code = row->data(0, Qt::UserRole).toInt();
    m_stockRange.push_back(item);
  }
  m_stocks.clear();
  // The quote board's source adds its page (range 3000).
  ExpandStockRange(m_pDoc, m_stockRange, m_stocks,
                   BoardOf(m_pDoc) ? BoardOf(m_pDoc)->RangeSource() : nullptr);
}

void CConditionDlgBase::OnAddStocks() {
  if (!m_pStockList) return;
  CStockSelectDlg dlg(m_pDoc, this, 0, 1, 0, m_wizard);
  // Each chosen entry becomes a range row as soon as the selector reports it.
  dlg.onAddStocks = [this](const std::vector<ChosenStockEntry>& entries) {
    for (const ChosenStockEntry& e : entries) {
      StockRangeItem item{};
      zv::CopyGbkField(item.name, sizeof item.name, zv::FieldString(e.text, sizeof e.text));
      item.code = e.rangeCode;
      AddRangeEntry(item);
    }
  };
  m_hooks.Run(dlg);
  // The range is re-read after the selector closes, and a current row is set so the list has a
  // focus.
  ReadStockRange();
  if (!m_pStockList->currentItem() && m_pStockList->topLevelItemCount() > 0)
    m_pStockList->setCurrentItem(m_pStockList->topLevelItem(0));
  OnStockListChanged();
}

void CConditionDlgBase::OnDeleteStocks() {
  if (!m_pStockList) return;
  // Deleting a tree item removes it from the list.
  for (QTreeWidgetItem* row : m_pStockList->selectedItems()) delete row;
  ReadStockRange();
  // The next 删除 finds the first entry chosen.
  if (m_pStockList->selectedItems().isEmpty() && m_pStockList->topLevelItemCount() > 0) {
    m_pStockList->setCurrentItem(m_pStockList->topLevelItem(0));
    m_pStockList->topLevelItem(0)->setSelected(true);
  }
  OnStockListChanged();
}

// Returns false for keys that are not letters or digits, so they go on to the list. A chosen stock
// is stored as a single-stock entry, with the code ~kind.
bool CConditionDlgBase::OnStockListChar(char c) {
  if (!m_pStockList) return false;
  std::string code;
  int kind = 0;
  bool chosen = false;
  if (!ChooseTypedStock(m_wizard, c, code, kind, chosen)) return false;
  if (chosen) {
    StockRangeItem item{};
    zv::CopyGbkField(item.name, sizeof item.name, code);
    item.code = ~kind;
    AddRangeEntry(item);
    ReadStockRange();
    if (!m_pStockList->currentItem()) m_pStockList->setCurrentItem(m_pStockList->topLevelItem(0));
    OnStockListChanged();
  }
  return true;
}

bool CConditionDlgBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in the tree adds the condition and is consumed.
    if (watched == m_tree && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      OnAddCondition();
      return true;
    }
    // Only a single unmodified ASCII letter or digit in the stock list goes to OnStockListChar,
    // whose result decides whether the key is consumed.
    if (watched == m_pStockList && key->text().size() == 1 && key->modifiers() == Qt::NoModifier) {
      const QChar ch = key->text().at(0);
      if (ch.unicode() < 128 && ch.isLetterOrNumber()) return OnStockListChar(static_cast<char>(ch.unicode()));
    }
  }
  return QDialog::eventFilter(watched, event);
}
