#pragma once
// F10: the base-information text of a stock in a window of its own. The vendors' F10 files are
// the text the information pages would show; the frame keeps one window and refills it.
#include <QDialog>
#include <string>

class QPlainTextEdit;

// "Data\sh\f10\CODE.TXT" (Shanghai kinds) or "Data\sz\f10\CODE.TXT" (Shenzhen kinds), GBK;
// false when the kind has no F10 folder, or the file is missing, unreadable or too large.
bool ReadCompanyInfoText(const std::string& code, int kind, std::string& gbk);

class CCompanyInfoDlg : public QDialog {
 public:
  explicit CCompanyInfoDlg(QWidget* parent = nullptr);
  void ShowText(const std::string& gbkTitle, const std::string& gbkText);
  QPlainTextEdit* Text() const { return m_text; }

 private:
  QPlainTextEdit* m_text = nullptr;
};
