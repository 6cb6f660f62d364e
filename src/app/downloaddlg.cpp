/*
 * Builds the history-download dialog around its CKlineDownload member, which receives this dialog
 * as its IDownloadUi and calls back through the overrides below to set status, progress, button
 * and server text. Settings pass one way: ReadControls copies the pickers and boxes into the
 * download just before OnStart, or, in close-when-done mode, before OnInitDialog on the first
 * show. The polling timer is made last in the constructor. The destructor drops the timer first
 * and then clears the download's UI pointer.
 */
#include "app/downloaddlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <iterator>

#include "controls/uitext.h"
#include "datastore/stockkind.h"
#include "net/qt/klinedownloadtimer.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"

namespace {

// tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
QDate DateOf(int32_t t) {
  const std::tm tm = zv::LocalTm(t);
  return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// A date picker changes the day and keeps the time of day, as the range's times carry it
// (a preset end of 23:59:59 stays the end of the day chosen).
int32_t WithDate(int32_t old, const QDate& d) {
  const std::tm tm = zv::LocalTm(old);
  return static_cast<int32_t>(
      zv::MakeLocalTime(d.year(), d.month(), d.day(), tm.tm_hour, tm.tm_min, tm.tm_sec));
}

// Both pickers share this setup; the calendar popup cannot go past the minimum and maximum dates.
QDateEdit* DatePicker() {
  auto* edit = new QDateEdit;
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit->setMinimumDate(QDate(1990, 12, 19));
  edit->setMaximumDate(QDate(2037, 12, 31));
  return edit;
}

// The red comes from the label's own palette (WindowText), so only this label changes.
QLabel* RedLabel(const QString& text) {
  auto* label = new QLabel(text);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, QColor(255, 0, 0));
  label->setPalette(p);
  return label;
}

}  // namespace

// All four boxes start checked, and the pickers show the download's current dates, so an untouched
// dialog downloads both periods for both markets.
CDownloadDlg::CDownloadDlg(IDownloadHost& host, CKlineFileSet& klines, QWidget* parent, IPasswordVault* vault)
    : QDialog(parent), m_download(host, klines, this, vault) {
  // Its own task-bar entry: the download runs beside the frame, not over it.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("数据下载"));
  setObjectName(QStringLiteral("dlg457"));

  m_startEdit = DatePicker();
  m_endEdit = DatePicker();
  m_dayBox = new QCheckBox(QString::fromUtf8("日K线"));
  m_min5Box = new QCheckBox(QString::fromUtf8("五分钟线"));
  m_shBox = new QCheckBox(QString::fromUtf8("沪市股票（包括股票、基金、指数以及债券）"));
  m_szBox = new QCheckBox(QString::fromUtf8("深市股票（包括股票、基金、指数以及债券）"));
  m_startButton = new QPushButton(QString::fromUtf8("开始下载"));
  m_progress = new QProgressBar;
  m_progress->setTextVisible(false);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_status = RedLabel(QString::fromUtf8("请选择下载范围和类型后点击开始下载"));
  m_note = RedLabel(QString::fromUtf8("(5分钟K线仅发送100天内的数据)"));
  m_server = RedLabel(QString());
  for (QCheckBox* box : {m_dayBox, m_min5Box, m_shBox, m_szBox}) box->setChecked(true);

  auto* dates = new QGridLayout;
  dates->addWidget(new QLabel(QString::fromUtf8("开始日期：")), 0, 0);
  dates->addWidget(m_startEdit, 0, 1);
  dates->addWidget(new QLabel(QString::fromUtf8("结束日期：")), 0, 2);
  dates->addWidget(m_endEdit, 0, 3);
  auto* periods = new QHBoxLayout;
  periods->addWidget(m_dayBox);
  periods->addWidget(m_min5Box);
  periods->addStretch();
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(m_progress, 1);
  buttonRow->addWidget(m_startButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(dates);
  layout->addLayout(periods);
  layout->addWidget(m_note);
  layout->addWidget(m_shBox);
  layout->addWidget(m_szBox);
  layout->addLayout(buttonRow);
  layout->addWidget(m_status);
  layout->addWidget(m_server);
  setMinimumWidth(420);

  // Only the day is shown; the time of day stays in the download, and WithDate puts it back in
  // ReadControls.
  m_startEdit->setDate(DateOf(m_download.StartDate()));
  m_endEdit->setDate(DateOf(m_download.EndDate()));
  connect(m_startButton, &QPushButton::clicked, this, &CDownloadDlg::OnStart);
  // Created after every widget and date is in place, so its first tick finds a complete dialog.
  m_timer = std::make_unique<zv::net::KlineDownloadTimer>(m_download);
}

CDownloadDlg::~CDownloadDlg() {
  // The timer goes first and the UI pointer is cleared next, so no tick or callback can reach the
  // dialog after this point.
  m_timer.reset();
  m_download.SetUi(nullptr);
}

// Updates both the download and the picker, so a later ReadControls reads back the same day and
// does not undo the call.
void CDownloadDlg::SetStartDate(int32_t t) {
  m_download.SetStartDate(t);
  m_startEdit->setDate(DateOf(t));
}

void CDownloadDlg::SetEndDate(int32_t t) {
  m_download.SetEndDate(t);
  m_endEdit->setDate(DateOf(t));
}

void CDownloadDlg::SetPeriods(bool day, bool min5) {
  m_download.SetPeriods(day, min5);
  m_dayBox->setChecked(day);
  m_min5Box->setChecked(min5);
}

// Reads every control each time. A caller's earlier SetPeriods or SetStartDate is therefore
// replaced by whatever the widgets show at start.
void CDownloadDlg::ReadControls() {
  m_download.SetStartDate(WithDate(m_download.StartDate(), m_startEdit->date()));
  m_download.SetEndDate(WithDate(m_download.EndDate(), m_endEdit->date()));
  m_download.SetPeriods(m_dayBox->isChecked(), m_min5Box->isChecked());
  m_download.SetMarkets(m_shBox->isChecked(), m_szBox->isChecked());
}

void CDownloadDlg::OnStart() {
  ReadControls();
  m_download.OnStart();
}

void CDownloadDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Qt calls showEvent on every show. The flag limits the setup to the first one, so re-showing
  // never starts a second download.
  if (m_initialised) return;
  m_initialised = true;
  // In normal mode nothing starts here; the user starts the download with the button.
  if (!m_download.IsCloseWhenDone()) return;
  for (QWidget* w : std::initializer_list<QWidget*>{m_startEdit, m_endEdit, m_dayBox, m_min5Box, m_shBox, m_szBox})
    w->setEnabled(false);
  ReadControls();
  m_download.OnInitDialog();
}

void CDownloadDlg::reject() {
  // Escape and the close button both come through reject. While OnCloseRequest answers false, the
  // dialog stays open and the download keeps running.
  if (!m_download.OnCloseRequest()) return;
  QDialog::reject();
}

QString CDownloadDlg::StatusText() const { return m_status->text(); }
QString CDownloadDlg::ServerText() const { return m_server->text(); }

void CDownloadDlg::SetStatusText(const std::string& gbk) { m_status->setText(zv::UiText(gbk)); }

void CDownloadDlg::ShowStartButton(bool running) {
  m_startButton->setText(QString::fromUtf8(running ? "取消下载" : "开始下载"));
}

// A total of zero or less resets the bar to an empty 0..100.
void CDownloadDlg::SetProgress(int64_t position, int64_t total) {
  if (total <= 0) {
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    return;
  }
  // The bar counts in int: larger counts are scaled down together.
  const int64_t scale = total / std::numeric_limits<int>::max() + 1;
  m_progress->setRange(0, static_cast<int>(total / scale));
  // The position is clamped to 0..total before scaling, so it never leaves the bar's range.
  m_progress->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, total) / scale));
}

void CDownloadDlg::SetServerText(const std::string& gbk) { m_server->setText(zv::UiText(gbk)); }

void CDownloadDlg::EndDialog(int code) { done(code); }

// The kind is an index into the table. Negative or too-large kinds give an empty string, and names
// come back in GBK like the other strings of this interface.
std::string CDownloadDlg::KindDisplayName(int kind) {
  static const char* const kNames[] = {"上证指数", "上证A股", "上证B股", "深证指数", "深证A股", "深证B股", "上证债券",
                                       "深证债券", "上证基金", "深证基金", "深证指数", "",         "板块指数"};
  if (kind < 0 || kind >= static_cast<int>(std::size(kNames))) return {};
  return zv::Utf8ToGbk(kNames[kind]);
}

void CDownloadDlg::TellUser(const zv::Notice& notice) { zv::ShowNotice(notice); }

bool CDownloadDlg::ConfirmCancel(const std::string& question, const std::string& caption) {
  // Only PA_OK counts as agreement; Cancel or any other answer gives false.
  return zv::Prompt().Ask(question, caption, zv::PB_OKCANCEL, zv::PI_QUESTION) == zv::PA_OK;
}
