/*
 * Shows a picking-scheme run's progress and status as the frame sets them, and hands the result to
 * showPicked through 查看. The frame's callbacks cancel the run, learn that the window is going, and
 * take the stocks. m_viewing keeps the close that follows 查看 from asking or notifying a second
 * time.
 */
#include "pickingui/quickselectdlg.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "platform/gbk.h"
#include "platform/services.h"

CQuickSelectDlg::CQuickSelectDlg(QWidget* parent)
    : QDialog(parent), m_statusText(zv::Utf8ToGbk("正在执行选股...")) {
  setWindowTitle(QString::fromUtf8("快捷选股"));
  auto* all = new QVBoxLayout(this);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName("1274");
  m_progress->setTextVisible(false);
  m_status = new QLabel(QString::fromUtf8("选股执行中..."), this);
  m_status->setObjectName("1275");
  m_view = new QPushButton(QString::fromUtf8("查看"), this);
  m_view->setObjectName("1276");
  m_view->setEnabled(false);
  m_view->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(m_status, 1);
  row->addWidget(m_view);
  all->addWidget(m_progress);
  all->addLayout(row);
  connect(m_view, &QPushButton::clicked, this, [this] { OnView(); });
  setMinimumWidth(360);
}

CQuickSelectDlg::~CQuickSelectDlg() = default;

void CQuickSelectDlg::SetRange(int n) { m_progress->setRange(0, std::max(n, 0)); }

void CQuickSelectDlg::SetText(const std::string& gbk) {
  m_statusText = gbk;
  m_status->setText(zv::UiText(gbk));
  // repaint draws the text at once instead of at the next event-loop turn.
  m_status->repaint();
}

void CQuickSelectDlg::SetPos(int i) { m_progress->setValue(i); }

void CQuickSelectDlg::SetResult(std::vector<StockListItem> list) {
  m_pResult = std::make_unique<std::vector<StockListItem>>(std::move(list));
  EnableView(!m_pResult->empty());
}

void CQuickSelectDlg::EnableView(bool enable) {
  m_view->setEnabled(enable);
  m_view->repaint();
}

// The run counts as running until the bar reaches its maximum, so a range of 0..0 never counts as
// running.
bool CQuickSelectDlg::Running() const { return m_progress->value() < m_progress->maximum(); }

void CQuickSelectDlg::OnView() {
  if (!m_pResult) return;
  // The result is moved out first, so a second 查看 finds nothing.
  std::unique_ptr<std::vector<StockListItem>> list = std::move(m_pResult);
  m_viewing = true;
  if (closing) closing();
  if (showPicked) showPicked(*list);
  close();
}

void CQuickSelectDlg::closeEvent(QCloseEvent* e) {
  // Only a close during a run asks. No keeps the window open; Yes cancels the run.
  if (!m_viewing && Running()) {
    if (zv::Prompt().Ask(zv::Utf8ToGbk("选股正在执行中，是否取消？"), zv::Utf8ToGbk("确认"), zv::PB_YESNO,
                         zv::PI_QUESTION) != zv::PA_YES) {
      e->ignore();
      return;
    }
    if (cancelRun) cancelRun();
  }
  if (!m_viewing && closing) closing();
  m_pResult.reset();
  e->accept();
}

// Escape goes through closeEvent and its question.
void CQuickSelectDlg::reject() { close(); }
