/*
 * Shows the risk notice fetched from the web server in a read-only edit, with a check box that
 * hides it for the rest of the day. Init sets the box from the stored day and starts the fetch,
 * and the reply passes through UnescapeTipText and SetTipText. done stores today's date or an
 * empty value under PLIMO/showtips, and ShouldShowToday compares that value with the current date.
 */
#include "app/risktipdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <ctime>

#include "controls/uitext.h"
#include "net/qt/qtwebget.h"
#include "net/webrequest.h"
#include "platform/services.h"
#include "platform/userprofile.h"

namespace {

// The local date as YYYY-MM-DD is ten characters, so the 16-byte buffer always holds it with its
// terminator.
std::string Today() {
  const std::tm tm = zv::LocalTm(zv::Clock().Now());
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

}  // namespace

CRiskTipDlg::CRiskTipDlg(const WebEndpoints* web, QWidget* parent, IPasswordVault* vault)
    : QDialog(parent), m_web(web ? web : &DefaultWebEndpoints()), m_vault(vault) {
  setWindowTitle(QString::fromUtf8("风险提示"));
  setObjectName("dlg394");
  m_text = new QPlainTextEdit;
  m_text->setReadOnly(true);
  m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_hideToday = new QCheckBox(QString::fromUtf8("今日不再显示"));
  auto* ok = new QPushButton(QString::fromUtf8("确定"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(m_hideToday);
  row->addStretch();
  row->addWidget(ok);
  layout->addLayout(row);
  resize(485, 310);
}

// Any stored value other than today's date shows the tip, including an empty value or an earlier
// day.
bool CRiskTipDlg::ShouldShowToday() { return zv::GetProfileString("PLIMO", "showtips", "") != Today(); }

std::string CRiskTipDlg::UnescapeTipText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only r, n and a double quote after a backslash are turned into one character; a backslash
    // followed by t stays as both characters, and a backslash at the very end is copied as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      const char made = next == 'r' ? '\r' : next == 'n' ? '\n' : next == '"' ? '"' : 0;
      if (made) {
        out += made;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void CRiskTipDlg::Init(std::function<void(bool)> fetched) {
  m_hideToday->setChecked(!ShouldShowToday());
  m_text->clear();
  // With no web base no request is made, and the caller is told false at once.
  if (m_web->webBase.empty()) {
    if (fetched) fetched(false);
    return;
  }
  WebGetOptions options;
  options.vault = m_vault;
  CQtWebGet::HttpGetAsync(this, JoinUrl(m_web->webBase, "Upgrade/Tips/tips.tip"), kTipRoom, options,
                          [this, fetched = std::move(fetched)](int result, std::string body) {
                            // A non-negative result replaces the text, but only a positive one
                            // counts as success, so a zero result shows the body and still calls
                            // fetched(false).
                            if (result >= 0) SetTipText(body);
                            if (fetched) fetched(result > 0);
                          });
}

void CRiskTipDlg::SetTipText(const std::string& gbk) {
  // Line breaks of either form show as one.
  QString text = zv::UiText(UnescapeTipText(gbk));
  // The pair \r\n is replaced first; done the other way round, each of its two characters would
  // become its own newline and leave a blank line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  m_text->setPlainText(text);
}

void CRiskTipDlg::done(int result) {
  // done runs on every close, accepted or not, so closing with the box unchecked always clears the
  // stored date.
  zv::WriteProfileString("PLIMO", "showtips", m_hideToday->isChecked() ? Today() : std::string());
  QDialog::done(result);
}
