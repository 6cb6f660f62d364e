/*
 * Proxy settings dialog. The constructor builds the controls and fills them from the saved
 * ProxyConfig and, through the vault, its password. UpdateControls enables fields from the two
 * check boxes. Record turns the controls back into fixed 64-byte GBK fields, and OnOK checks the
 * port, saves through CProxyConfig and closes.
 */
#include "app/netsetdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cstring>

#include "controls/uitext.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// Zero-fills first and copies at most 63 bytes, so the field always ends in a NUL; longer text is
// cut.
void CopyCut(char (&field)[64], const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

}  // namespace

// Returns 0 for anything invalid: empty, over five characters, any non-digit (so a sign or space),
// 0, or above 65535. "8080" gives 8080 and "65536" gives 0. Five digits stay under 100000, so v
// cannot overflow.
uint32_t ParseProxyPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return 0;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return v >= 1 && v <= 65535 ? v : 0;
}

CNetSetDlg::CNetSetDlg(QWidget* parent, IPasswordVault* vault) : QDialog(parent), m_vault(vault) {
  setWindowTitle(QString::fromUtf8("网络设置"));
  auto* layout = new QVBoxLayout(this);
  m_useCheck = new QCheckBox(QString::fromUtf8("使用代理服务器"));
  layout->addWidget(m_useCheck);
  m_group = new QGroupBox(QString::fromUtf8("代理参数"));
  auto* grid = new QGridLayout(m_group);
  grid->addWidget(new QLabel(QString::fromUtf8("地址(&A)")), 0, 0);
  m_hostEdit = new QLineEdit;
  grid->addWidget(m_hostEdit, 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("端口(&P)")), 0, 2);
  m_portEdit = new QLineEdit(QStringLiteral("80"));
  grid->addWidget(m_portEdit, 0, 3);
  grid->addWidget(new QLabel(QString::fromUtf8("代理类型(&T)")), 1, 0);
  // Button ids 0–3 stand for types 1–4. SOCKS4 and SOCKS4A are hidden yet kept in the group, so a
  // stored type 1 or 2 can still be checked.
  auto* group = new QButtonGroup(this);
  const char* names[4] = {"SOCKS4", "SOCKS4A", "SOCKS5", "HTTP 1.1"};
  for (int i = 0; i < 4; ++i) {
    m_types[i] = new QRadioButton(QString::fromLatin1(names[i]));
    group->addButton(m_types[i], i);
  }
  m_types[0]->hide();
  m_types[1]->hide();
  grid->addWidget(m_types[2], 1, 1);
  grid->addWidget(m_types[3], 1, 2);
  m_authCheck = new QCheckBox(QString::fromUtf8("代理服务器需要密码"));
  grid->addWidget(m_authCheck, 2, 0, 1, 4);
  grid->addWidget(new QLabel(QString::fromUtf8("用户名(&U)")), 3, 0);
  m_userEdit = new QLineEdit;
  grid->addWidget(m_userEdit, 3, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("密码(&P)")), 3, 2);
  m_passwordEdit = new QLineEdit;
  m_passwordEdit->setEchoMode(QLineEdit::Password);
  grid->addWidget(m_passwordEdit, 3, 3);
  layout->addWidget(m_group);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // OK runs OnOK, which closes the dialog only when the port is valid.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // clicked fires only for user clicks, not for setChecked, hence the explicit UpdateControls once
  // loading ends.
  connect(m_useCheck, &QCheckBox::clicked, this, &CNetSetDlg::UpdateControls);
  connect(m_authCheck, &QCheckBox::clicked, this, &CNetSetDlg::UpdateControls);

  // The default when nothing is loaded or the stored type is outside 1–4; Record then yields type
  // 1.
  m_types[0]->setChecked(true);
  ProxyConfig record{};
  // Only a result of 1 fills the fields; otherwise the empty fields and port 80 remain.
  if (CProxyConfig().Load(record) == 1) {
    m_useCheck->setChecked(record.useProxy != 0);
    m_hostEdit->setText(zv::UiText(zv::FieldString(record.host, sizeof record.host)));
    m_portEdit->setText(QString::number(record.port));
    if (record.type >= 1 && record.type <= 4) m_types[record.type - 1]->setChecked(true);
    m_authCheck->setChecked(record.auth != 0);
    m_userEdit->setText(zv::UiText(zv::FieldString(record.user, sizeof record.user)));
    m_passwordEdit->setText(zv::UiText(LoadProxyPassword(record, m_vault)));
  }
  UpdateControls();
}

void CNetSetDlg::UpdateControls() {
  const bool use = m_useCheck->isChecked();
  // User name and password need both boxes ticked.
  const bool auth = use && m_authCheck->isChecked();
  // The hidden SOCKS4 buttons are left alone.
  for (QWidget* w : {static_cast<QWidget*>(m_hostEdit), static_cast<QWidget*>(m_portEdit),
                     static_cast<QWidget*>(m_authCheck), static_cast<QWidget*>(m_types[2]),
                     static_cast<QWidget*>(m_types[3])})
    w->setEnabled(use);
  m_userEdit->setEnabled(auth);
  m_passwordEdit->setEnabled(auth);
}

// Host and port are trimmed, while the user name and password are kept as typed.
ProxyConfig CNetSetDlg::Record() const {
  ProxyConfig r{};
  r.useProxy = m_useCheck->isChecked() ? 1 : 0;
  CopyCut(r.host, zv::GbkText(m_hostEdit->text().trimmed()));
  // An invalid port becomes 0, which OnOK refuses.
  r.port = static_cast<int32_t>(ParseProxyPort(m_portEdit->text().trimmed().toStdString()));
  r.type = 1;
  for (int i = 0; i < 4; ++i)
    if (m_types[i]->isChecked()) r.type = i + 1;
  r.auth = m_authCheck->isChecked() ? 1 : 0;
  CopyCut(r.user, zv::GbkText(m_userEdit->text()));
  CopyCut(r.password, zv::GbkText(m_passwordEdit->text()));
  return r;
}

bool CNetSetDlg::OnOK() {
  const ProxyConfig r = Record();
  // The dialog stays open with focus on the port field.
  if (r.port == 0) {
    zv::Prompt().Ask(zv::Utf8ToGbk("请输入一个1到65535之间的整数。"), zv::Utf8ToGbk("网络设置"), zv::PB_OK, zv::PI_WARNING);
    m_portEdit->setFocus();
    return false;
  }
  // A failed save is reported, but the dialog still closes as accepted.
  if (CProxyConfig(m_vault).Save(r) == 0)
    zv::Prompt().Ask(zv::Utf8ToGbk("无法保存代理服务器设置!"), zv::Utf8ToGbk("错误"), zv::PB_OK, zv::PI_WARNING);
  accept();
  return true;
}
