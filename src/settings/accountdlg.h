#pragma once
// The small account dialog (295): a new account's name and password ("增加帐户") or an
// existing account's new password ("修改密码").
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

class CAccountDlg : public QDialog {
 public:
  explicit CAccountDlg(QWidget* parent = nullptr);
  // Applies m_nMode and the in-values to the controls; the opener calls it before exec().
  void OnInitDialog();
  // Checks the texts; false (with the message told) keeps the dialog open.
  bool OnOK();

  int m_nMode = 0;           // 0 new account, 1 change password
  std::string m_strName;     // GBK
  std::string m_strPassword;
  std::string m_strConfirm;
  // Mode 1: whether the typed previous password is the account's (its hash is all that is kept).
  std::function<bool(const std::string&)> checkOldPassword;

  QLineEdit* m_nameEdit;     // 1052
  QLabel* m_oldLabel;        // 1146
  QLineEdit* m_oldEdit;      // 1020
  QLineEdit* m_passwordEdit; // 1109
  QLineEdit* m_confirmEdit;  // 1142

 protected:
  void accept() override;
};
