#pragma once
// The sector property dialog ("板块属性管理窗口"): a sector's name, weighting and members. A new
// sector is created in the store's first free slot; an existing one is changed in place (its
// slot, code and pages stay) with its members replaced whole or not at all.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "settings/sectorlogic.h"

class CPlimoDoc;
class IKeyboardWizard;
class CStockSelectDlg;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
struct ChosenStockEntry;

class CBlockPropertyDlg : public QDialog {
 public:
  // record: a scratch record (new sector: its code "8K%04d" of the first free slot) or a copy of
  // the store's record (existing sector).
  // wizard: run for a character typed outside the name edit, and in the stock chooser.
  CBlockPropertyDlg(CPlimoDoc* doc, const BlockRecord& record, int isNew, QWidget* parent = nullptr,
                    IKeyboardWizard* wizard = nullptr);

  // The chooser's hand-over (MSG_ADD_STOCKS).
  void OnAddStocks(const std::vector<ChosenStockEntry>& entries);
  void OnAddStock();  // "增加股票": the chooser, multi choice, no sector tab
  // A character typed outside the name edit: the keyboard wizard's stock joins the list.
  void OnTypedChar(char c, bool letter);
  void OnDeleteStock();
  void SetWeighting(int weighting);  // a click on a weighting radio button
  void accept() override;            // "确定": save when anything changed

  const std::vector<SectorMemberRow>& Rows() const { return m_rows; }
  QTreeWidget* MemberList() const { return m_memberList; }
  QLineEdit* NameEdit() const { return m_nameEdit; }
  QProgressBar* Progress() const { return m_progress; }
  const std::string& Code() const { return m_strCode; }
  // The texts of a member row's five columns (UTF-8).
  std::vector<std::string> RowTexts(int row) const;

  float m_fWeightSum = 0;
  int m_nMemberCount = 0;
  int m_bChanged = 0;
  int m_nWeighting = 1;
  // The modal runs; tests answer through them. Default: exec.
  std::function<void(CStockSelectDlg&)> runStockChooser;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddMemberRows(const std::vector<SectorMemberRow>& rows);
  void RecomputeWeights();
  void ShowWeights(const SectorWeights& w);
  void SetEditable(bool editable);
  bool Save(const std::string& name);

  CPlimoDoc* m_pDoc;
  IKeyboardWizard* m_wizard;
  int m_bNewBlock;
  std::string m_strCode;
  std::vector<SectorMemberRow> m_rows;
  QTreeWidget* m_memberList = nullptr;
  QLineEdit* m_codeEdit = nullptr;
  QLineEdit* m_nameEdit = nullptr;
  QRadioButton* m_weightButtons[3] = {};
  QPushButton* m_ok = nullptr;
  QProgressBar* m_progress = nullptr;
};
