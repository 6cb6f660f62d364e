#pragma once
// The watch-list dialogs: the watched stocks ("自选股管理窗口"), the categories of cfg/CHOOSE.xml
// ("自选股管理") and the category name ("输入自选股类别名称"). Every change goes straight to the
// sector store, which uploads each change of CHOOSE.xml to the quote server itself.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class CPlimoDoc;
class IKeyboardWizard;
class CStockSelectDlg;
class QLineEdit;
class QListWidget;
class QTreeWidget;
struct ChosenStockEntry;

class CWatchListDlg : public QDialog {
 public:
  // wizard: run for a digit or letter typed in the dialog, and in its stock chooser.
  explicit CWatchListDlg(CPlimoDoc* doc, QWidget* parent = nullptr, IKeyboardWizard* wizard = nullptr);
  void OnAddStock();
  void OnAddStocks(const std::vector<ChosenStockEntry>& entries);
  void OnTypedChar(char c, bool letter);
  void OnDeleteStock();
  void done(int result) override;  // every way out refills the board's page

  QTreeWidget* WatchList() const { return m_watchList; }
  std::function<void(CStockSelectDlg&)> runStockChooser;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Listed(const std::string& gbkName, int kind) const;
  void AddWatchRow(const std::string& gbkName, const std::string& code, int kind);

  CPlimoDoc* m_pDoc;
  IKeyboardWizard* m_wizard;
  QTreeWidget* m_watchList = nullptr;
};

class CWatchTypeNameDlg : public QDialog {
 public:
  explicit CWatchTypeNameDlg(QWidget* parent = nullptr);
  void SetName(const std::string& utf8);
  std::string GetName() const { return m_strName; }  // UTF-8
  void accept() override;
  QLineEdit* Edit() const { return m_edit; }

 private:
  std::string m_strName;
  QLineEdit* m_edit = nullptr;
};

class CWatchTypeDlg : public QDialog {
 public:
  explicit CWatchTypeDlg(CPlimoDoc* doc, QWidget* parent = nullptr);
  void OnAddType();
  void OnRenameType();
  void OnDeleteType();
  void done(int result) override;

  QListWidget* TypeList() const { return m_typeList; }
  // The name dialog's modal run; tests answer through it. Default: exec.
  std::function<int(CWatchTypeNameDlg&)> runNameDialog;

 private:
  // The name loop of add and rename: true with the accepted GBK name stored through store.
  bool AskName(const std::string& preset, const std::function<bool(const std::string&)>& store);

  CPlimoDoc* m_pDoc;
  QListWidget* m_typeList = nullptr;
};
