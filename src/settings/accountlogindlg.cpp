/*
 * Signs a user in to an account kept in m_accounts, listed both in a combo box and in a table in a
 * lower half that the settings button shows and hides. The table's add, edit and delete buttons
 * open CAccountDlg through the runAccountDlg hook and report the store's result, and the list is
 * rebuilt after each. Accepting checks the typed password against the chosen account, saves the
 * list, makes the account directory, hides the dialog and hands the account file and password to
 * runInvestManage. The combo index, the table row and the account index are the same number
 * throughout.
 */
#include "settings/accountlogindlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "datastore/files/investbook.h"
#include "datastore/files/periodcontext.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "settings/accountdlg.h"
#include "settings/investmanagedlg.h"

namespace {

QString LoginText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

void LoginTell(const char* utf8, int icon) { zv::Prompt().Ask(zv::Utf8ToGbk(utf8), "", zv::PB_OK, icon); }

}  // namespace

CAccountLoginDlg::CAccountLoginDlg(QWidget* parent, IKeyboardWizard* wizard, const IInvestMarket* market)
    : QDialog(parent) {
  setWindowTitle(LoginText("用户登录"));
  auto* top = new QVBoxLayout(this);
  auto* note = new QLabel(
      LoginText("在帐户组合框中选择帐户，正确输入密码；如果您是第一次使用，请单击“设置>>”创建新帐户。"), this);
  note->setWordWrap(true);
  top->addWidget(note);
  auto* upper = new QGridLayout;
  m_accountCombo = new QComboBox(this);
  m_passwordEdit = new QLineEdit(this);
  m_passwordEdit->setEchoMode(QLineEdit::Password);
  m_passwordEdit->setMaxLength(15);
  m_rememberCheck = new QCheckBox(LoginText("记住密码"), this);
  // The box is never shown, so its state is only what the code sets, and OnSelchangeAccount clears
  // it.
  m_rememberCheck->hide();
  upper->addWidget(new QLabel(LoginText("帐户:"), this), 0, 0);
  upper->addWidget(m_accountCombo, 0, 1);
  upper->addWidget(new QLabel(LoginText("密码:"), this), 1, 0);
  upper->addWidget(m_passwordEdit, 1, 1);
  auto* buttons = new QVBoxLayout;
  auto* ok = new QPushButton(LoginText("确定"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(LoginText("取消"), this);
  m_settingsButton = new QPushButton(LoginText("设置>>"), this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(m_settingsButton);
  // The three buttons fill column 2 across rows 0 to 2.
  upper->addLayout(buttons, 0, 2, 3, 1);
  top->addLayout(upper);

  m_lowerHalf = new QWidget(this);
  auto* lower = new QVBoxLayout(m_lowerHalf);
  lower->setContentsMargins(0, 0, 0, 0);
  auto* line = new QFrame(m_lowerHalf);
  line->setFrameShape(QFrame::HLine);
  lower->addWidget(line);
  auto* listRow = new QHBoxLayout;
  m_accountList = new QTableWidget(0, 3, m_lowerHalf);
  m_accountList->setHorizontalHeaderLabels({LoginText("序号"), LoginText("用户名"), LoginText("创建时间")});
  m_accountList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_accountList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_accountList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_accountList->verticalHeader()->hide();
  m_accountList->setFixedSize(300, 150);
  m_accountList->setColumnWidth(0, 72);
  m_accountList->setColumnWidth(1, 150);
  m_accountList->setColumnWidth(2, 74);
  listRow->addWidget(m_accountList);
  auto* listButtons = new QVBoxLayout;
  auto* add = new QPushButton(LoginText("增加(&A)..."), m_lowerHalf);
  auto* edit = new QPushButton(LoginText("编辑(&E)..."), m_lowerHalf);
  auto* del = new QPushButton(LoginText("删除(&D)..."), m_lowerHalf);
  listButtons->addWidget(add);
  listButtons->addWidget(edit);
  listButtons->addWidget(del);
  listButtons->addStretch();
  listRow->addLayout(listButtons);
  lower->addLayout(listRow);
  top->addWidget(m_lowerHalf);
  // The list and its buttons start hidden, and OnSettings toggles them.
  m_lowerHalf->hide();

  connect(ok, &QPushButton::clicked, this, &CAccountLoginDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CAccountLoginDlg::reject);
  connect(m_settingsButton, &QPushButton::clicked, this, [this] { OnSettings(); });
  // activated is emitted only on a user's choice, so the setCurrentIndex(-1) calls do not clear
  // the password.
  connect(m_accountCombo, &QComboBox::activated, this, [this] { OnSelchangeAccount(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAddAccount(); });
  connect(edit, &QPushButton::clicked, this, [this] { OnEditAccount(); });
  connect(del, &QPushButton::clicked, this, [this] { OnDeleteAccount(); });
  // Double-clicking a row edits it, just as the edit button does.
  connect(m_accountList, &QTableWidget::cellDoubleClicked, this, [this] { OnEditAccount(); });

  // These are the default hooks, and both can be replaced before exec().
  runAccountDlg = [](CAccountDlg& dlg) { return dlg.exec() == QDialog::Accepted; };
  // Without a market, an empty period context backs a local market that lives only while the
  // manager dialog runs.
  runInvestManage = [this, wizard, market](const std::string& file, const std::string& password) {
    IPeriodContext noStocks;
    const CPeriodsInvestMarket empty(noStocks);
    CInvestManageDlg dlg(this, market ? *market : empty, wizard);
    dlg.m_strFile = file;
    dlg.m_szPassword = password;
    dlg.OnInitDialog();
    dlg.exec();
  };

  LoadAccountList();
  RefreshAccountList();
  // No account is preselected, so OK does nothing until one is chosen.
  m_accountCombo->setCurrentIndex(-1);
}

void CAccountLoginDlg::LoadAccountList() {
  m_accounts.Load();
  zv::ShowNotices(m_accounts.TakeNotices());
}

void CAccountLoginDlg::SaveAccountList() { m_accounts.Save(); }

void CAccountLoginDlg::RefreshAccountList() {
  m_accountCombo->clear();
  // Both views are cleared first, which keeps the combo index, table row and account index equal.
  m_accountList->setRowCount(0);
  const auto& entries = m_accounts.Entries();
  m_accountList->setRowCount(static_cast<int>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const int row = static_cast<int>(i);
    const QString name = zv::UiText(m_accounts.Name(row));
    m_accountCombo->addItem(name);
    auto* number = new QTableWidgetItem(QString::number(row + 1));
    number->setTextAlignment(Qt::AlignCenter);
    m_accountList->setItem(row, 0, number);
    m_accountList->setItem(row, 1, new QTableWidgetItem(name));
    // The creation date is shown as the number that is stored.
    m_accountList->setItem(row, 2, new QTableWidgetItem(QString::number(entries[i].createDate)));
  }
  m_accountCombo->setCurrentIndex(-1);
}

void CAccountLoginDlg::OnSettings() {
  m_bCollapsed = m_bCollapsed ? 0 : 1;
  m_settingsButton->setText(LoginText(m_bCollapsed ? "设置>>" : "<<设置"));
  m_lowerHalf->setVisible(!m_bCollapsed);
  // The dialog resizes to fit whichever half is shown.
  adjustSize();
}

void CAccountLoginDlg::OnSelchangeAccount() {
  // Only a hash is kept: a password is never filled in.
  m_passwordEdit->clear();
  m_rememberCheck->setChecked(false);
}

int CAccountLoginDlg::SelectedRow() const {
  // Selection is single, so the first selected row is the only one, and -1 means none.
  const auto rows = m_accountList->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CAccountLoginDlg::TellAccountResult(AccountResult r) {
  switch (r) {
    // Success is silent, and each failure is told with its own message.
    case AccountResult::Ok: break;
    case AccountResult::Exists: LoginTell("该帐户名已经存在!", zv::PI_WARNING); break;
    case AccountResult::BadName: LoginTell("帐户名称不能作为文件名，请换一个名称.", zv::PI_ERROR); break;
    case AccountResult::Full: LoginTell("帐户数已达上限.", zv::PI_ERROR); break;
    case AccountResult::WrongPassword: LoginTell("只有正确输入原来的密码，才有权限进行修改.", zv::PI_WARNING); break;
    case AccountResult::NoSuchAccount: LoginTell("没有选择被编辑的内容.", zv::PI_ERROR); break;
    case AccountResult::FileError: LoginTell("帐户文件无法写入.", zv::PI_ERROR); break;
    case AccountResult::HashError: LoginTell("密码无法处理.", zv::PI_ERROR); break;
  }
}

void CAccountLoginDlg::OnAddAccount() {
  CAccountDlg dlg(this);
  dlg.m_nMode = 0;
  dlg.OnInitDialog();
  // A cancelled dialog, or a missing runAccountDlg hook, changes nothing.
  if (!runAccountDlg || !runAccountDlg(dlg)) return;
  TellAccountResult(m_accounts.Add(dlg.m_strName, dlg.m_strPassword));
  // The list is rebuilt after a failed add as well.
  RefreshAccountList();
}

void CAccountLoginDlg::OnEditAccount() {
  const int row = SelectedRow();
  if (row < 0) {
    LoginTell("没有选择被编辑的内容.", zv::PI_ERROR);
    return;
  }
  CAccountDlg dlg(this);
  dlg.m_nMode = 1;
  dlg.m_strName = m_accounts.Name(row);
  dlg.OnInitDialog();
  std::string old;
  // The callback keeps the typed old password in old, which ChangePassword needs. It runs only
  // inside runAccountDlg, while old is still alive.
  dlg.checkOldPassword = [this, row, &old](const std::string& typed) {
    old = typed;
    return m_accounts.CheckLogin(row, typed);
  };
  if (!runAccountDlg || !runAccountDlg(dlg)) return;
  TellAccountResult(m_accounts.ChangePassword(row, old, dlg.m_strPassword));
  RefreshAccountList();
}

void CAccountLoginDlg::OnDeleteAccount() {
  const int row = SelectedRow();
  if (row < 0) {
    LoginTell("没有选择被删除的内容.", zv::PI_ERROR);
    return;
  }
  // Only an explicit yes deletes.
  if (zv::Prompt().Ask(zv::Utf8ToGbk("真的要进行删除?"), "", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  TellAccountResult(m_accounts.Remove(row));
  RefreshAccountList();
}

bool CAccountLoginDlg::OnOK() {
  const int index = m_accountCombo->currentIndex();
  // With no chosen account, OK silently keeps the dialog open.
  if (index < 0) return false;
  const std::string typed = zv::GbkText(m_passwordEdit->text());
  if (!m_accounts.CheckLogin(index, typed)) {
    LoginTell("密码输入错误.", zv::PI_ERROR);
    return false;
  }
  // The remember flag is saved only after a successful login.
  m_accounts.SetRemember(index, m_rememberCheck->isChecked());
  SaveAccountList();
  zv::MakeDirs(zv::StorePath("Data/Account/"));
  const std::string file = AccountFilePath(m_accounts.Name(index));
  // The dialog is hidden before runInvestManage runs, and accept closes it once that call returns.
  hide();
  if (runInvestManage) runInvestManage(file, typed);
  return true;
}

void CAccountLoginDlg::accept() {
  if (OnOK()) QDialog::accept();
}

void CAccountLoginDlg::keyPressEvent(QKeyEvent* e) {
  // Delete pressed in the table removes the selected account after a confirmation. Anywhere else,
  // the key gets the default handling.
  if (e->key() == Qt::Key_Delete && m_accountList->hasFocus()) {
    OnDeleteAccount();
    return;
  }
  QDialog::keyPressEvent(e);
}
