/*
 * Builds the data-management sheet: five pages in one tab widget above an OK and Cancel box. The
 * import page gets the whole document, the export and cleanup pages only its K-line files, and the
 * financial and ex-rights pages the document plus the keyboard wizard for their code fields. Both
 * buttons only close the dialog.
 */
#include "datamaint/supervisedata.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/misc/helpfile.h"
#include "datamaint/caiwudata.h"
#include "datamaint/chuquandata.h"
#include "datamaint/cleardata.h"
#include "datamaint/exportdata.h"
#include "datamaint/importdata.h"
#include "datamaint/maintcommon.h"
#include "datastore/document/plimodoc.h"

using zvmaint::Ui;

CSuperviseData::CSuperviseData(CPlimoDoc& doc, QWidget* parent, IKeyboardWizard* wizard) : QDialog(parent) {
  setWindowTitle(Ui("数据管理"));
  auto* v = new QVBoxLayout(this);
  m_tabs = new QTabWidget;
  m_import = new CImportData(doc);
  m_export = new CExportData(doc.KlineFiles());
  m_clear = new CClearData(doc.KlineFiles());
  m_caiwu = new CCaiwuData(doc, wizard);
  m_chuquan = new CChuquanData(doc, wizard);
  m_tabs->addTab(m_import, Ui("导入数据"));
  m_tabs->addTab(m_export, Ui("导出数据"));
  m_tabs->addTab(m_clear, Ui("数据整理"));
  m_tabs->addTab(m_caiwu, Ui("财务数据"));
  m_tabs->addTab(m_chuquan, Ui("除权数据"));
  // The sixth page, 代码对照, is the sector dialogs' (the frame adds it).
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  box->button(QDialogButtonBox::Ok)->setText(Ui("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(Ui("取消"));
  v->addWidget(m_tabs);
  v->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(620, 440);
}

void CSuperviseData::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    // The key is accepted on every page, so F1 never reaches QDialog's own handling.
    if (m_tabs->currentWidget() != m_clear) zv::OpenHelpFile(this);
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
