#pragma once
// "请输入股票信息": code, name and pinyin abbreviation of one stock of one exchange, for the
// code table (add mode, or modify mode with the code fixed). It only collects and checks.
#include <QDialog>
#include <cstdint>
#include <string>

class CRealTimeData;
class QLineEdit;

class CStockInfoDlg : public QDialog {
 public:
  explicit CStockInfoDlg(CRealTimeData* table, QWidget* parent = nullptr);

  void SetShanghai(int shanghai) { m_bShanghai = shanghai; }
  void SetModifyMode(int modify) { m_bModify = modify; }
  void SetStockInfo(const std::string& code, const std::string& name, const std::string& pinyin);
  // Fills the edits for the mode (the first show does it too).
  void OnInitDialog();
  void OnChangeCode();
  void OnChangeName();
  void accept() override;

  int32_t m_market = 0x4853;
  std::string m_code, m_name, m_pinyin;  // GBK results
  std::string m_presetPinyin, m_presetName, m_presetCode;
  int32_t m_bModify = 0;
  int32_t m_bShanghai = 1;

  QLineEdit* m_codeEdit;
  QLineEdit* m_nameEdit;
  QLineEdit* m_pinyinEdit;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  CRealTimeData* m_table;
  bool m_inited = false;
};
