#pragma once
// The risk notice the service publishes on its web server ("风险提示"): shown once a day after
// the initial data (the frame's timer 102) unless the user chose "今日不再显示" today, and on
// the command ID_RISK_TIP.
#include <QDialog>
#include <functional>
#include <string>

#include "net/webrequest.h"

class QCheckBox;
class QPlainTextEdit;

class CRiskTipDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTipRoom = 5120;
  // web: the session's addresses, read when the text is fetched (null: the built-in ones).
  // vault: the proxy password's (null: none).
  explicit CRiskTipDlg(const WebEndpoints* web = nullptr, QWidget* parent = nullptr, IPasswordVault* vault = nullptr);

  // False when the user asked not to see the tip again today.
  static bool ShouldShowToday();
  // "\r", "\n" and "\"" written as two characters become the characters themselves.
  static std::string UnescapeTipText(const std::string& text);

  // Set-up as the window opens: the check box from today's choice, the text fetched from the
  // web server (the edit stays empty when that fails). fetched(true) once a text arrived,
  // fetched(false) when none came.
  void Init(std::function<void(bool)> fetched = {});
  // The fetched text (GBK) into the edit.
  void SetTipText(const std::string& gbk);
  // Closing (the close box or "确定"): today's date or an empty value stored.
  void done(int result) override;

  QCheckBox* HideToday() const { return m_hideToday; }
  QPlainTextEdit* Text() const { return m_text; }

 private:
  const WebEndpoints* m_web;
  IPasswordVault* m_vault;
  QPlainTextEdit* m_text;
  QCheckBox* m_hideToday;
};
