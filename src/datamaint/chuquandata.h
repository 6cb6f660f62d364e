#pragma once
// Page "除权数据": one stock's ex-rights records, added, edited and deleted through the record
// dialog; export to and import from the ex-rights files. Its work is datastore/maintenance/chuquanfile.h.
#include <QWidget>
#include <functional>

#include "datamaint/maintcommon.h"
#include "datastore/maintenance/chuquanfile.h"

class CPlimoDoc;
class CChuquanInfoDlg;
class QLabel;
class QPushButton;
class QTreeWidget;

class CChuquanData : public QWidget {
 public:
  // wizard: run for a character typed into the code field.
  explicit CChuquanData(CPlimoDoc& doc, IKeyboardWizard* wizard = nullptr, QWidget* parent = nullptr);

  void ShowStock();
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void ExportFile(const std::string& path);
  void ImportFile(const std::string& path);

  // Runs the record dialog; tests answer it here.
  std::function<bool(CChuquanInfoDlg&)> runDialog;

  QTreeWidget* m_list;
  zvmaint::CStockCodeEdit* m_code;
  QLabel* m_name;
  QPushButton* m_add;
  QPushButton* m_edit;
  QPushButton* m_delete;
  QPushButton* m_import;
  QPushButton* m_export;

 private:
  int Say(const char* utf8, int buttons = 0, int icon = 1, const char* caption = "");
  std::string Code() const;
  CPlimoDoc& m_doc;
};
