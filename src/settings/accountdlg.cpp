/*
 * A small modal dialog that collects an account name, a password and its confirmation as GBK
 * strings, either for a new account (mode 0) or to change a password (mode 1). The opener sets
 * m_nMode and the in-values, calls OnInitDialog to apply them, then runs exec(). Accept closes the
 * dialog only when OnOK passes, and in mode 1 OnOK also needs checkOldPassword to accept the typed
 * previous password.
 */
#include "settings/accountdlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString AccountDlgText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

QLineEdit* AccountEdit(QWidget* parent, bool password) {
  auto* e = new QLineEdit(parent);
  // Every text field takes at most 15 characters.
  e->setMaxLength(15);
  if (password) e->setEchoMode(QLineEdit::Password);
  return e;
}

}  // namespace

CAccountDlg::CAccountDlg(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout;
  m_nameEdit = AccountEdit(this, false);
  m_oldLabel = new QLabel(AccountDlgText("原密码："), this);
  m_oldEdit = AccountEdit(this, true);
  m_passwordEdit = AccountEdit(this, true);
  m_confirmEdit = AccountEdit(this, true);
  grid->addWidget(new QLabel(AccountDlgText("用户名称："), this), 0, 0);
  grid->addWidget(m_nameEdit, 0, 1);
  grid->addWidget(m_oldLabel, 1, 0);
  grid->addWidget(m_oldEdit, 1, 1);
  grid->addWidget(new QLabel(AccountDlgText("用户密码："), this), 2, 0);
  grid->addWidget(m_passwordEdit, 2, 1);
  grid->addWidget(new QLabel(AccountDlgText("确认密码："), this), 3, 0);
  grid->addWidget(m_confirmEdit, 3, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(AccountDlgText("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(AccountDlgText("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CAccountDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CAccountDlg::reject);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addWidget(buttons);
  // Applies the default mode 0 once, so an opener that changes the mode calls it again.
  OnInitDialog();
}

void CAccountDlg::OnInitDialog() {
  const bool change = m_nMode == 1;
  setWindowTitle(AccountDlgText(change ? "修改密码" : "增加帐户"));
  m_oldLabel->setVisible(change);
  m_oldEdit->setVisible(change);
  m_nameEdit->setEnabled(!change);
  m_nameEdit->setText(change ? zv::UiText(m_strName) : QString());
  m_passwordEdit->setText(change ? zv::UiText(m_strPassword) : QString());
  m_confirmEdit->setText(change ? zv::UiText(m_strConfirm) : QString());
}

bool CAccountDlg::OnOK() {
  m_strName = zv::GbkText(m_nameEdit->text());
  m_strPassword = zv::GbkText(m_passwordEdit->text());
  m_strConfirm = zv::GbkText(m_confirmEdit->text());
  // The comparison is on the GBK bytes. Two empty passwords match, so only the name has to be
  // non-empty.
  if (m_strPassword != m_strConfirm || m_strName.empty()) {
    zv::Prompt().Ask(zv::Utf8ToGbk("密码输入无效或帐户名称为空."), "", zv::PB_OK, zv::PI_ERROR);
    return false;
  }
  // Without a checkOldPassword callback, a password change is always refused.
  if (m_nMode == 1 && (!checkOldPassword || !checkOldPassword(zv::GbkText(m_oldEdit->text())))) {
    zv::Prompt().Ask(zv::Utf8ToGbk("只有正确输入原来的密码，才有权限进行修改."), "", zv::PB_OK, zv::PI_WARNING);
    return false;
  }
  return true;
}

void CAccountDlg::accept() {
  if (OnOK()) QDialog::accept();
}
