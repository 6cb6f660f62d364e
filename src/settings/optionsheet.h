#pragma once
// The options sheet (COPTION, caption "属性设置"): the appearance, system parameter and setup
// pages on copies of the document's settings; only OK commits them (the opener then tells the
// views), Cancel changes nothing.
#include <QDialog>
#include <QString>

class CPlimoDoc;
class CSYSFACE;
class CSYSSETUP;
class CVekSysSetParameterPage;
class QTabWidget;
struct SysSettings;

class COPTION : public QDialog {
 public:
  COPTION(CPlimoDoc* doc, const QString& caption, QWidget* parent = nullptr, int firstPage = 0);
  // The tabs "外观设置", "系统参数", "系统设置".
  void AddPages();
  // The pages' data exchange: false keeps the sheet open on the failing page.
  bool OnOK();
  // Every page value into the document's groups.
  void Commit(SysSettings& doc) const;

  CSYSFACE* m_facePage;
  CSYSSETUP* m_setupPage;
  CVekSysSetParameterPage* m_paramPage;
  QTabWidget* m_tabs;

 protected:
  void accept() override;

 private:
  int m_firstPage;
  int m_lastTab = 0;
};
