/*
 * Builds and runs the sector property dialog. The constructor fills the code, name, weighting
 * buttons and member list from the record. After that, every edit keeps m_rows and the tree's
 * top-level items in the same order, index for index. Adding members (through the chooser or a
 * typed wizard key), deleting them and switching the weighting all end in RecomputeWeights. That
 * call refreshes the percentage column, m_fWeightSum and m_nMemberCount, and marks the dialog
 * changed. accept() checks the name; Save then turns m_rows into store records and either creates
 * the sector or updates it in place, showing the store's progress on the dialog's bar and its
 * notices afterwards.
 */
#include "settings/sectorpropertydlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/stockselect/stockselectdlg.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/hooks.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "settings/sectorservices.h"

namespace {
QString PropText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

CBlockPropertyDlg::CBlockPropertyDlg(CPlimoDoc* doc, const BlockRecord& record, int isNew, QWidget* parent,
                                     IKeyboardWizard* wizard)
    : QDialog(parent), m_pDoc(doc), m_wizard(wizard), m_bNewBlock(isNew) {
  setWindowTitle(PropText("板块属性管理窗口"));
  // The code is read from the fixed-size record field, with the field's size as the bound.
  m_strCode = zv::FieldString(record.code, sizeof record.code);

  auto* group = new QGroupBox(PropText("属性设置"));
  m_codeEdit = new QLineEdit;
  m_codeEdit->setReadOnly(true);
  m_nameEdit = new QLineEdit;
  // The group ids 0..2 are the weighting values themselves. Each click goes through SetWeighting
  // with its own index, so a click always recomputes the weights.
  auto* weights = new QButtonGroup(this);
  const char* const weightNames[3] = {"总股本", "流通股本", "相等权重"};
  auto* weightRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    m_weightButtons[i] = new QRadioButton(PropText(weightNames[i]));
    weights->addButton(m_weightButtons[i], i);
    weightRow->addWidget(m_weightButtons[i]);
    connect(m_weightButtons[i], &QRadioButton::clicked, this, [this, i] { SetWeighting(i); });
  }
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(PropText("板块代码：")), 0, 0);
  grid->addWidget(m_codeEdit, 0, 1);
  grid->addWidget(new QLabel(PropText("由系统指定")), 0, 2);
  grid->addWidget(new QLabel(PropText("板块名称：")), 1, 0);
  grid->addWidget(m_nameEdit, 1, 1, 1, 2);
  grid->addWidget(new QLabel(PropText("股本权重：")), 2, 0);
  grid->addLayout(weightRow, 2, 1, 1, 2);

  m_memberList = new QTreeWidget;
  m_memberList->setRootIsDecorated(false);
  m_memberList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_memberList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_memberList->setHeaderLabels({PropText("股票代码"), PropText("股票名称"), PropText("总股本"), PropText("流通股本"),
                                 PropText("权重比例(%)")});
  m_memberList->header()->setDefaultAlignment(Qt::AlignLeft);
  m_memberList->setMinimumSize(460, 200);
  // Five equal columns of 92 pixels (460 / 5) fill the list's minimum width.
  for (int c = 0; c < 5; ++c) m_memberList->setColumnWidth(c, 460 / 5);

  m_ok = new QPushButton(PropText("确定"));
  m_ok->setDefault(true);
  auto* cancel = new QPushButton(PropText("取消"));
  auto* add = new QPushButton(PropText("增加股票"));
  auto* remove = new QPushButton(PropText("删除股票"));
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_ok, cancel, add, remove}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(group, 1);
  top->addLayout(buttons);
  m_progress = new QProgressBar;
  m_progress->setTextVisible(false);
  m_progress->setMaximumHeight(12);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_memberList, 1);
  layout->addWidget(m_progress);

  connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAddStock(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteStock(); });
  // Key presses on the member list, the buttons, the read-only code edit and the radios reach
  // eventFilter, so a digit or letter typed there opens the keyboard wizard. The name edit gets no
  // filter, so typing a name works normally.
  m_memberList->installEventFilter(this);
  for (QWidget* w : std::initializer_list<QWidget*>{m_ok, cancel, add, remove, m_codeEdit, m_weightButtons[0],
                                                    m_weightButtons[1], m_weightButtons[2]})
    w->installEventFilter(this);

  m_codeEdit->setText(zv::UiText(m_strCode));
  // A new sector starts with the middle weighting and an empty list. m_bChanged stays 0 until the
  // name is typed or a member or weighting edit recomputes the weights.
  if (m_bNewBlock) {
    m_nWeighting = 1;
  } else {
    m_nameEdit->setText(zv::UiText(zv::FieldString(record.name, sizeof record.name)));
    // A stored weighting outside 0..2 falls back to 1, so m_weightButtons[m_nWeighting] below
    // indexes one of the three buttons.
    m_nWeighting = record.weighting >= 0 && record.weighting <= 2 ? record.weighting : 1;
    // m_fWeightSum starts from the store's total. It is replaced by the computed sum only after
    // the first edit that recomputes.
    m_fWeightSum = m_pDoc ? m_pDoc->m_blockStore.GetBlockWeightTotal(m_strCode.c_str()) : 0.0f;
    m_nMemberCount = record.memberCount;
    std::vector<StockListItem> members;
    if (m_pDoc) m_pDoc->m_blockStore.GetStocksOfBlock(members, m_strCode.c_str());
    std::vector<SectorMemberRow> rows;
    for (const StockListItem& m : members) {
      SectorMemberRow row;
      // A member for which MakeSectorMemberRow fails is left out, so m_rows can hold fewer rows
      // than record.memberCount. Without a document, members stays empty and this loop does not
      // run.
      if (MakeSectorMemberRow(*m_pDoc, zv::FieldString(m.code, sizeof m.code), m.kind, row)) rows.push_back(row);
    }
    AddMemberRows(rows);
    // ShowWeights fills only the percentage column. Unlike RecomputeWeights, it leaves the loaded
    // sum and count as they are.
    ShowWeights(ComputeSectorWeights(m_rows, m_nWeighting));
    // Filling the name counts as a change: an existing sector is saved again on 确定.
    m_bChanged = 1;
  }
  m_weightButtons[m_nWeighting]->setChecked(true);
  // The connection is made after the stored name is filled in, so loading the record does not fire
  // it.
  connect(m_nameEdit, &QLineEdit::textChanged, this, [this] { m_bChanged = 1; });
  if (m_memberList->topLevelItemCount() > 0) m_memberList->setCurrentItem(m_memberList->topLevelItem(0));
}

// Returns an empty vector for a row outside the list. Otherwise it returns the five column texts,
// each converted from QString to UTF-8.
std::vector<std::string> CBlockPropertyDlg::RowTexts(int row) const {
  std::vector<std::string> out;
  const QTreeWidgetItem* it = m_memberList->topLevelItem(row);
  if (!it) return out;
  for (int c = 0; c < 5; ++c) out.push_back(it->text(c).toStdString());
  return out;
}

// A row is skipped when its code matches, in any letter case, a code already in m_rows, including
// one appended earlier in the same call. The kind is not compared, so this is the only path that
// appends to m_rows and it never appends the same code twice. Each new row goes onto the end of
// both m_rows and the tree, which keeps the index pairing the delete loop needs.
void CBlockPropertyDlg::AddMemberRows(const std::vector<SectorMemberRow>& rows) {
  for (const SectorMemberRow& r : rows) {
    const bool listed = std::any_of(m_rows.begin(), m_rows.end(), [&](const SectorMemberRow& x) {
      return QString::fromLatin1(x.code.c_str()).compare(QString::fromLatin1(r.code.c_str()), Qt::CaseInsensitive) == 0;
    });
    if (listed) continue;
    m_rows.push_back(r);
    auto* it = new QTreeWidgetItem({zv::UiText(r.code), zv::UiText(r.name), QString::fromStdString(ShareText(r.totalShares)),
                                    QString::fromStdString(ShareText(r.floatShares)), QString()});
    it->setIcon(0, SectorRowIcon());
    it->setData(0, Qt::UserRole, r.kind);
    m_memberList->addTopLevelItem(it);
  }
}

// Row i gets texts[i]. The loop stops at whichever of the list and the text vector is shorter, so
// rows beyond a short result keep their old text.
void CBlockPropertyDlg::ShowWeights(const SectorWeights& w) {
  for (int i = 0; i < m_memberList->topLevelItemCount() && i < static_cast<int>(w.texts.size()); ++i)
    m_memberList->topLevelItem(i)->setText(4, QString::fromStdString(w.texts[static_cast<size_t>(i)]));
}

// The weights are computed from m_rows, not from the tree. Every call marks the dialog changed,
// even when the list did not move, for example after a typed key whose wizard choice was declined.
void CBlockPropertyDlg::RecomputeWeights() {
  const SectorWeights w = ComputeSectorWeights(m_rows, m_nWeighting);
  m_fWeightSum = w.sum;
  m_nMemberCount = w.count;
  ShowWeights(w);
  m_bChanged = 1;
}

void CBlockPropertyDlg::SetWeighting(int weighting) {
  // An out-of-range index is ignored. setChecked keeps the radios in step when this is called from
  // code rather than from a click.
  if (weighting < 0 || weighting > 2) return;
  m_nWeighting = weighting;
  m_weightButtons[weighting]->setChecked(true);
  RecomputeWeights();
}

namespace {
// rfind with position 0 is a starts-with test. Messages beginning with 指数类 get the 窗口操作提示 caption;
// all others get an empty caption.
void ShowAddMessages(const std::vector<std::string>& messages) {
  for (const std::string& m : messages)
    AskUser(m.c_str(), m.rfind("指数类", 0) == 0 ? "窗口操作提示" : "", zv::PB_OK, zv::PI_WARNING);
}
}  // namespace

// What the user picks in the chooser comes back through OnAddStocks.
void CBlockPropertyDlg::OnAddStock() {
  RunAddStockChooser(m_pDoc, this, m_wizard, runStockChooser,
                     [this](const std::vector<ChosenStockEntry>& entries) { OnAddStocks(entries); });
}

void CBlockPropertyDlg::OnAddStocks(const std::vector<ChosenStockEntry>& entries) {
  if (!m_pDoc) return;
  // AddChosenMembers decides against the current m_rows; AddMemberRows still drops any code that
  // is already listed.
  const SectorAddOutcome out = AddChosenMembers(*m_pDoc, m_rows, entries);
  AddMemberRows(out.added);
  ShowAddMessages(out.messages);
  RecomputeWeights();
}

void CBlockPropertyDlg::OnTypedChar(char c, bool letter) {
  std::string code;
  int kind = 0;
  // When there is no wizard or the wizard declines, the list is unchanged, but RecomputeWeights
  // still runs below.
  if (m_pDoc && m_wizard && m_wizard->ChooseStock(c, letter, code, kind)) {
    const SectorAddOutcome out = AddTypedMember(*m_pDoc, m_rows, code, kind);
    AddMemberRows(out.added);
    ShowAddMessages(out.messages);
  }
  RecomputeWeights();
}

bool CBlockPropertyDlg::eventFilter(QObject* watched, QEvent* event) {
  // On every filtered widget except the name edit, a qualifying key press is handed to the wizard
  // and eaten by returning true, so it never reaches the widget. All other events pass on.
  if (watched != m_nameEdit && TakeWizardKey(event, [this](char c, bool letter) { OnTypedChar(c, letter); }))
    return true;
  return QDialog::eventFilter(watched, event);
}

void CBlockPropertyDlg::OnDeleteStock() {
  if (m_memberList->selectedItems().isEmpty()) {
    AskUser("请选择将要删除股票!", "", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  if (AskUser("是否确实进行这一删除操作?", "警告", zv::PB_YESNO, zv::PI_WARNING) != zv::PA_YES) return;
  // The loop walks backwards so that taking item i does not shift the items still to be visited.
  // It erases m_rows at the same index i, which relies on the tree and m_rows being in the same
  // order.
  for (int i = m_memberList->topLevelItemCount() - 1; i >= 0; --i) {
    if (!m_memberList->topLevelItem(i)->isSelected()) continue;
    delete m_memberList->takeTopLevelItem(i);
    m_rows.erase(m_rows.begin() + i);
  }
  RecomputeWeights();
  m_memberList->setFocus();
  // After a delete, the first remaining row becomes current so the keyboard has a starting point.
  if (m_memberList->topLevelItemCount() > 0) m_memberList->setCurrentItem(m_memberList->topLevelItem(0));
}

// Greys 确定 and pushes the wait cursor during a save. restoreOverrideCursor pops one level, so each
// false call must be matched by exactly one true call.
void CBlockPropertyDlg::SetEditable(bool editable) {
  m_ok->setEnabled(editable);
  if (editable)
    QApplication::restoreOverrideCursor();
  else
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CBlockPropertyDlg::accept() {
  // When nothing changed, the dialog closes as accepted without touching the store.
  if (!m_bChanged) {
    QDialog::accept();
    return;
  }
  std::string name;
  // Any result other than Empty or Unsafe goes on to Save, using the name CheckListName wrote into
  // name.
  const ListNameCheck check = CheckListName(m_nameEdit->text().toStdString(), name);
  if (check == ListNameCheck::Empty) {
    AskUser("请选择正确板块数据!", "", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  if (check == ListNameCheck::Unsafe) {
    AskUser("板块名称不能含有路径分隔符、\":\"或控制字符，也不能是\".\"或\"..\"!", "", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  // Without a document, the dialog stays open and no message is shown.
  if (!m_pDoc) return;
  SetEditable(false);
  // Save runs between the two SetEditable calls, so the cursor is restored whether it succeeds or
  // not. The dialog closes only when it reports success.
  const bool saved = Save(name);
  SetEditable(true);
  if (saved) QDialog::accept();
}

bool CBlockPropertyDlg::Save(const std::string& name) {
  CBlockStore& store = m_pDoc->m_blockStore;
  // When editing, the sector's own code is excluded from the duplicate check, so keeping the
  // current name is not a conflict. A new sector passes nullptr and is compared against every
  // sector.
  if (store.BlockNameExists(name.c_str(), m_bNewBlock ? nullptr : m_strCode.c_str())) {
    AskUser("请选择正确板块名称! 板块名称不能重复", "", zv::PB_OK, zv::PI_WARNING);
    return false;
  }
  std::vector<StockListItem> members;
  for (const SectorMemberRow& r : m_rows) {
    // The record is value-initialised so that bytes past the copied code stay zero.
    StockListItem it{};
    zv::CopyGbkField(it.code, sizeof it.code, r.code);
    it.kind = r.kind;
    members.push_back(it);
  }
  // The store reports progress on the dialog's bar. Begin and Step let pending events through,
  // which is why 确定 is greyed first.
  CSectorProgress progress(m_progress);
  if (m_bNewBlock) {
    std::string code;
    const int added = store.AddNewBlock(name, m_nWeighting, members, &code, &progress);
    // Notices are shown before the result is checked, so a failed add still shows what the store
    // reported.
    zv::ShowNotices(store.TakeNotices());
    if (!added) return false;
    // The store picks the new code. m_strCode and the read-only edit take it, so Code() returns
    // the saved sector's code.
    m_strCode = code;
    m_codeEdit->setText(zv::UiText(code));
    return true;
  }
  // The existing sector is updated under its own code, with the new name, weighting and the whole
  // member list.
  const int updated = store.UpdateBlock(m_strCode.c_str(), name, m_nWeighting, members, &progress);
  zv::ShowNotices(store.TakeNotices());
  return updated != 0;
}
