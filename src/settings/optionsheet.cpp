/*
 * Builds the three pages from the document, but they join the tab widget only when AddPages runs,
 * which also opens m_firstPage. The parameter page is checked both when its tab is left and on OK;
 * after a passing check, OK saves the setup page. Commit is separate from accept: the caller
 * passes in the settings to write once the dialog has been accepted.
 */
#include "settings/optionsheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/optionvalues.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "settings/optionsface.h"
#include "settings/optionsparam.h"
#include "settings/optionssetup.h"

namespace {

QString SheetText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

}  // namespace

COPTION::COPTION(CPlimoDoc* doc, const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent), m_firstPage(firstPage) {
  zv::InstallHelpKey(this);
  setWindowTitle(caption);
  // Created without a parent; addTab in AddPages reparents each page to the tab widget.
  m_facePage = new CSYSFACE(doc);
  m_setupPage = new CSYSSETUP(doc);
  m_paramPage = new CVekSysSetParameterPage(doc);
  m_tabs = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(SheetText("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(SheetText("取消"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &COPTION::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &COPTION::reject);
  // Leaving the parameter page runs its exchange; a failed check keeps it shown.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int now) {
    // currentChanged reports only the new index, so m_lastTab holds the tab being left. Setting
    // the index back re-enters this handler with now equal to m_lastTab, which only records it.
    if (m_tabs->widget(m_lastTab) == m_paramPage && now != m_lastTab && !m_paramPage->Exchange()) {
      m_tabs->setCurrentIndex(m_lastTab);
      return;
    }
    m_lastTab = now;
  });
}

void COPTION::AddPages() {
  m_tabs->addTab(m_facePage, SheetText("外观设置"));
  m_tabs->addTab(m_paramPage, SheetText("系统参数"));
  m_tabs->addTab(m_setupPage, SheetText("系统设置"));
  // Set before setCurrentIndex, so the handler that call triggers sees firstPage as the tab
  // already shown and runs no exchange.
  m_lastTab = m_firstPage;
  m_tabs->setCurrentIndex(m_firstPage);
}

bool COPTION::OnOK() {
  if (!m_paramPage->Exchange()) {
    // Exchange has already warned and focused the failing control; this brings its page forward.
    m_tabs->setCurrentWidget(m_paramPage);
    return false;
  }
  // The setup page is saved only once the parameters have passed.
  m_setupPage->SaveData();
  return true;
}

void COPTION::Commit(SysSettings& doc) const {
  CommitOptions(doc, m_facePage->Values(), m_paramPage->Values(), m_setupPage->Values());
}

void COPTION::accept() {
  if (OnOK()) QDialog::accept();
}
