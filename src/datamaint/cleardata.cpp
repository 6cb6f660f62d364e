/*
 * Builds the data-cleanup page: file type, mode, exchanges, tests for invalid bars and an optional
 * date range. Options gathers these into a CleanupOptions. Mode 0 removes bars that fail the
 * checked tests, and OnSelchangeMode hides every control the other mode does not use. OnClean runs
 * CDataCleanup over the shared K-line files inside RunPageWork, which is given m_running, the
 * progress object and the bar.
 */
#include "datamaint/cleardata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/notice.h"

using zvmaint::Ui;

CClearData::CClearData(CKlineFileSet& klines, QWidget* parent) : QWidget(parent), m_klines(klines) {
  auto* g = new QGridLayout(this);
  m_fileType = new QComboBox;
  m_fileType->addItems({Ui("日线数据"), Ui("五分钟数据")});
  m_mode = new QComboBox;
  m_mode->addItems({Ui("清除满足一定条件的非法数据"), Ui("根据代码对照表清理文件碎片")});
  m_markets = new zvmaint::CExchangeList("上海交易所", "深圳交易所");
  m_negativePrice = new QCheckBox(Ui("价格为负"));
  m_negativeVolume = new QCheckBox(Ui("成交量为负"));
  m_invalidDate = new QCheckBox(Ui("无效日期"));
  m_brokenOrder = new QCheckBox(Ui("时间序列紊乱"));
  m_inRange = new QCheckBox(Ui("指定时段"));
  zvmaint::MakeDateRange(m_from, m_to);
  m_progressBar = new QProgressBar;
  m_progressBar->setTextVisible(false);
  m_button = new QPushButton(Ui("整理"));
  m_rangeLabel = new QLabel(Ui("整理范围："));
  m_testsLabel = new QLabel(Ui("删除下列非法数据："));
  m_fromLabel = new QLabel(Ui("从"));
  m_toLabel = new QLabel(Ui("到"));
  g->addWidget(new QLabel(Ui("文件类型：")), 0, 0);
  g->addWidget(m_fileType, 0, 1, 1, 4);
  g->addWidget(new QLabel(Ui("整理方式：")), 1, 0);
  g->addWidget(m_mode, 1, 1, 1, 4);
  g->addWidget(m_rangeLabel, 2, 0);
  g->addWidget(m_markets, 2, 1, 1, 4);
  g->addWidget(m_testsLabel, 3, 0, 1, 5);
  g->addWidget(m_negativePrice, 4, 0);
  g->addWidget(m_negativeVolume, 4, 1);
  g->addWidget(m_invalidDate, 4, 2);
  g->addWidget(m_brokenOrder, 5, 0);
  g->addWidget(m_inRange, 5, 1);
  g->addWidget(m_fromLabel, 6, 0);
  g->addWidget(m_from, 6, 1);
  g->addWidget(m_toLabel, 6, 2);
  g->addWidget(m_to, 6, 3);
  g->addWidget(m_progressBar, 7, 0, 1, 4);
  g->addWidget(m_button, 7, 4);
  // The spare row below takes any extra height, so the controls stay at the top.
  g->setRowStretch(8, 1);
  m_progress = std::make_unique<zvmaint::CPageProgress>(m_progressBar);
  // The range dates can be edited only while the range box is checked.
  connect(m_inRange, &QCheckBox::toggled, this, [this](bool on) {
    m_from->setEnabled(on);
    m_to->setEnabled(on);
  });
  connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeMode(); });
  connect(m_button, &QPushButton::clicked, this, [this] { OnClean(); });
}

CClearData::~CClearData() = default;

void CClearData::OnSelchangeMode() {
  const bool remove = m_mode->currentIndex() == 0;
  // Outside mode 0, the exchange choice, the tests and the dates are all hidden, leaving the file
  // type, the mode and the button.
  for (QWidget* w : std::initializer_list<QWidget*>{m_rangeLabel, m_testsLabel, m_fromLabel, m_toLabel, m_markets,
                                                     m_negativePrice, m_negativeVolume, m_invalidDate, m_brokenOrder,
                                                     m_inRange, m_from, m_to})
    w->setVisible(remove);
  m_button->setText(remove ? Ui("清除") : Ui("整理"));
}

CleanupOptions CClearData::Options() const {
  CleanupOptions o;
  o.dayFiles = m_fileType->currentIndex() == 0;
  // mode is the combo index, where 0 removes invalid bars.
  o.mode = m_mode->currentIndex();
  o.shanghai = m_markets->Chosen(0);
  o.shenzhen = m_markets->Chosen(1);
  o.inRange = m_inRange->isChecked();
  o.negativePrice = m_negativePrice->isChecked();
  o.invalidDate = m_invalidDate->isChecked();
  o.brokenOrder = m_brokenOrder->isChecked();
  o.negativeVolume = m_negativeVolume->isChecked();
  // from and to are read even when the range box is off. o.inRange tells the work whether to use
  // them.
  o.from = zvmaint::ToTime(m_from->dateTime());
  o.to = zvmaint::ToTime(m_to->dateTime());
  return o;
}

void CClearData::OnClean() {
  // Questions that come up during the run go to the user through PromptConfirm. The run's notices
  // are shown before the lambda returns.
  zvmaint::RunPageWork(m_running, *m_progress, m_progressBar, [&] {
    CDataCleanup work(m_klines, *m_progress);
    work.Run(Options(), zv::PromptConfirm());
    zv::ShowNotices(work.TakeNotices());
  });
}
