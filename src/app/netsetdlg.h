#pragma once
// The proxy settings of every connection ("cfg/conCfg.dat" bytes 200..407). The fields are
// kept as they stand when the proxy is switched off, for the next time it is switched on.
#include <QDialog>
#include <cstdint>
#include <string>

#include "net/connconfig.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

class CNetSetDlg : public QDialog {
  Q_OBJECT
 public:
  // vault: where the proxy password is kept (null: not remembered).
  explicit CNetSetDlg(QWidget* parent = nullptr, IPasswordVault* vault = nullptr);

  void UpdateControls();
  // Checks the port, saves, closes; false (dialog stays) on a bad port.
  bool OnOK();
  // The record the controls describe (types: 1 SOCKS4 .. 4 HTTP 1.1).
  ProxyConfig Record() const;

  QCheckBox* m_useCheck;
  QCheckBox* m_authCheck;
  QLineEdit* m_hostEdit;
  QLineEdit* m_portEdit;
  QLineEdit* m_userEdit;
  QLineEdit* m_passwordEdit;
  QRadioButton* m_types[4];  // SOCKS4 and SOCKS4A stay in the group, hidden

 private:
  QGroupBox* m_group;
  IPasswordVault* m_vault;
};

// Port text of the dialog: 1..65535, else 0.
uint32_t ParseProxyPort(const std::string& text);
