#pragma once
// The investment book's login (dialog 294, "用户登录"): choose an account and type its password;
// "设置>>" shows the lower half, where accounts are added, their passwords changed and deleted.
// A correct login opens the account's book.
#include <QDialog>
#include <functional>
#include <string>

#include "datastore/files/investbook.h"

class CAccountDlg;
class IKeyboardWizard;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CAccountLoginDlg : public QDialog {
 public:
  // wizard: handed to the book, whose code fields run it; market: the book's stocks and their
  // ex-rights items (none: a market without stocks).
  explicit CAccountLoginDlg(QWidget* parent = nullptr, IKeyboardWizard* wizard = nullptr,
                            const IInvestMarket* market = nullptr);

  void LoadAccountList();
  void SaveAccountList();
  void RefreshAccountList();
  void OnSettings();
  void OnSelchangeAccount();
  void OnAddAccount();
  void OnEditAccount();
  void OnDeleteAccount();
  // Log in: false (dialog stays) without a choice or with a wrong password.
  bool OnOK();

  // The account dialog and the book; tests answer them.
  std::function<bool(CAccountDlg& dlg)> runAccountDlg;
  std::function<void(const std::string& file, const std::string& password)> runInvestManage;

  CAccountList m_accounts;
  int m_bCollapsed = 1;
  QComboBox* m_accountCombo;    // 1139
  QLineEdit* m_passwordEdit;    // 1109
  QCheckBox* m_rememberCheck;   // 1141, never shown
  QPushButton* m_settingsButton;  // 1140
  QTableWidget* m_accountList;  // 1138
  QWidget* m_lowerHalf;

 protected:
  void accept() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int SelectedRow() const;
  void TellAccountResult(AccountResult r);
};
