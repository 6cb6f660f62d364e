#include "app/changepassworddlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "net/webrequest.h"

std::string CChangePasswordDlg::PageUrl() { return g_strWebBase + "ClientChangepassword.asp"; }

CChangePasswordDlg::CChangePasswordDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("修改密码"));
  auto* layout = new QVBoxLayout(this);
  const QString url = QString::fromStdString(PageUrl()).toHtmlEscaped();
  m_link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(url));
  m_link->setTextFormat(Qt::RichText);
  m_link->setOpenExternalLinks(true);
  m_link->setTextInteractionFlags(Qt::TextBrowserInteraction);
  layout->addWidget(m_link);
  resize(320, 160);
}
