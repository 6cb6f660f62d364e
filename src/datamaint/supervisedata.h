#pragma once
// "数据管理": the data-management sheet, one page per function. Every page writes to the stores
// when the user acts on it, so OK, Cancel and the close box end the sheet alike.
#include <QDialog>

class CPlimoDoc;
class IKeyboardWizard;
class CImportData;
class CExportData;
class CClearData;
class CCaiwuData;
class CChuquanData;
class QTabWidget;

class CSuperviseData : public QDialog {
 public:
  // wizard: the pages' stock-code fields run it.
  explicit CSuperviseData(CPlimoDoc& doc, QWidget* parent = nullptr, IKeyboardWizard* wizard = nullptr);

  QTabWidget* m_tabs;
  CImportData* m_import;
  CExportData* m_export;
  CClearData* m_clear;
  CCaiwuData* m_caiwu;
  CChuquanData* m_chuquan;

 protected:
  // F1: the help file, except on the cleanup page, which only takes the key.
  void keyPressEvent(QKeyEvent* e) override;
};
