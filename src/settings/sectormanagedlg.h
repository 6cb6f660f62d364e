#pragma once
// The sector management dialog ("板块管理"): every live sector of the store, with add, change and
// delete through the property dialog, the sector indexes recomputed now or from history, and
// the watch-list dialog. While it is open the document's periodic work leaves the sector
// indexes alone; every way out refills the quote board's page.
#include <QDialog>
#include <functional>
#include <string>

class CBlockPropertyDlg;
class CPlimoDoc;
class IKeyboardWizard;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class CBlockManageDlg : public QDialog {
 public:
  // wizard: handed to the property and watch-list dialogs.
  explicit CBlockManageDlg(CPlimoDoc* doc, QWidget* parent = nullptr, IKeyboardWizard* wizard = nullptr);
  ~CBlockManageDlg() override;

  void RefillBlockList();
  void OnAddBlock();
  void OnModifyBlock();
  void OnDeleteBlock();
  void OnRefreshNow();
  void OnRefreshDayLine();
  void OnWatchList();
  void accept() override;  // "关闭窗口", Enter
  void reject() override;  // Esc

  QTreeWidget* BlockList() const { return m_blockList; }
  QProgressBar* Progress() const { return m_progress; }
  bool Computing() const { return m_bComputing != 0; }

  // The modal runs; tests answer through them. Defaults: exec.
  std::function<int(CBlockPropertyDlg&)> runPropertyDialog;
  std::function<void()> runWatchList;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool RefuseWhileComputing();
  void Leave();
  std::string SelectedCode() const;

  CPlimoDoc* m_pDoc;
  IKeyboardWizard* m_wizard;
  int m_bComputing = 0;
  bool m_bLeft = false;
  QTreeWidget* m_blockList = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_close = nullptr;
  QPushButton* m_refreshNow = nullptr;
  QPushButton* m_refreshDay = nullptr;
};
