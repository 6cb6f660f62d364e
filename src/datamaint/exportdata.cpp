/*
 * Builds the export page: file type, format, exchanges, a recent-days or period choice and an
 * output file name. Options gathers these into ExportOptions for CDataExport. Changing the file
 * type or the format resets the suggested file name. OnExport runs the export over the shared
 * K-line files through RunPageWork, shows any notices, and then adopts a file name reported back
 * by the run.
 */
#include "datamaint/exportdata.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/notice.h"
#include "platform/paths.h"

using zvmaint::Ui;

CExportData::CExportData(CKlineFileSet& klines, QWidget* parent) : QWidget(parent), m_klines(klines) {
  auto* g = new QGridLayout(this);
  m_fileType = new QComboBox;
  m_fileType->addItems({Ui("日线数据"), Ui("五分钟数据")});
  m_format = new QComboBox;
  m_format->addItem(Ui("系统数据格式"));
  m_markets = new zvmaint::CExchangeList("上海", "深圳");
  auto* mode = new QGroupBox(Ui("导出方式"));
  m_recent = new QRadioButton(Ui("最近"));
  m_recent->setChecked(true);
  m_days = new QSpinBox;
  // Recent mode exports from 1 to 6400 days and starts at one.
  m_days->setRange(1, 6400);
  m_days->setValue(1);
  m_period = new QRadioButton(Ui("指定时段"));
  zvmaint::MakeDateRange(m_from, m_to);
  auto* mg = new QGridLayout(mode);
  mg->addWidget(m_recent, 0, 0);
  mg->addWidget(m_days, 0, 1);
  mg->addWidget(new QLabel(Ui("天")), 0, 2);
  mg->addWidget(m_period, 1, 0);
  mg->addWidget(m_from, 1, 1);
  mg->addWidget(new QLabel(Ui("到")), 1, 2);
  mg->addWidget(m_to, 1, 3);
  m_fileName = new QLineEdit("StockData.day");
  auto* browse = new QPushButton("...");
  browse->setFixedWidth(32);
  m_progressBar = new QProgressBar;
  m_progressBar->setTextVisible(false);
  m_button = new QPushButton(Ui("导出"));
  g->addWidget(new QLabel(Ui("文件类型：")), 0, 0);
  g->addWidget(m_fileType, 0, 1, 1, 2);
  g->addWidget(new QLabel(Ui("导出格式：")), 1, 0);
  g->addWidget(m_format, 1, 1, 1, 2);
  g->addWidget(new QLabel(Ui("范围选择：")), 2, 0);
  g->addWidget(m_markets, 2, 1, 1, 2);
  g->addWidget(mode, 3, 0, 1, 3);
  g->addWidget(new QLabel(Ui("导出文件名称：")), 4, 0);
  g->addWidget(m_fileName, 4, 1);
  g->addWidget(browse, 4, 2);
  g->addWidget(m_progressBar, 5, 0, 1, 2);
  g->addWidget(m_button, 5, 2);
  g->setRowStretch(6, 1);
  m_progress = std::make_unique<zvmaint::CPageProgress>(m_progressBar);

  connect(m_fileType, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeFileType(); });
  // The combo holds a single format, so this only resets the name.
  connect(m_format, &QComboBox::currentIndexChanged, this, [this] { m_fileName->setText("StockData.day"); });
  // Only m_recent's toggle is watched. The two radios share the group box and are exclusive, so
  // every switch between them toggles it. The dates are enabled in period mode, and the day count
  // otherwise.
  connect(m_recent, &QRadioButton::toggled, this, [this](bool) {
    const bool period = m_period->isChecked();
    m_from->setEnabled(period);
    m_to->setEnabled(period);
    m_days->setEnabled(!period);
  });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(m_button, &QPushButton::clicked, this, [this] { OnExport(); });
}

CExportData::~CExportData() = default;

void CExportData::OnSelchangeFileType() {
  // Day files are named with .day and five-minute files with .min.
  m_fileName->setText(m_fileType->currentIndex() == 0 ? "StockData.day" : "StockData.min");
}

void CExportData::OnBrowse() {
  const bool day = m_fileType->currentIndex() == 0;
  QString start = QString::fromStdString(zv::DataRoot() + (day ? "/StockData.day" : "/StockData.min"));
  // A cancelled dialog returns an empty name, which is written into the file-name field.
  QString name = QFileDialog::getSaveFileName(this, QString(), start, day ? Ui("日线数据(*.day)") : Ui("5分钟数据(*.min)"));
  m_fileName->setText(name);
}

ExportOptions CExportData::Options() const {
  ExportOptions o;
  o.dayData = m_fileType->currentIndex() == 0;
  o.shanghai = m_markets->Chosen(0);
  o.shenzhen = m_markets->Chosen(1);
  // mode 1 is the period and 0 the recent days. days, from and to are all filled whichever mode is
  // chosen.
  o.mode = m_period->isChecked() ? 1 : 0;
  o.days = m_days->value();
  o.from = zvmaint::ToTime(m_from->dateTime());
  o.to = zvmaint::ToTime(m_to->dateTime());
  o.fileName = m_fileName->text().toStdString();
  return o;
}

void CExportData::OnExport() {
  zvmaint::RunPageWork(m_running, *m_progress, m_progressBar, [&] {
    CDataExport work(m_klines, *m_progress);
    std::string shown;
    // shown receives the name the run reports. If it is not empty, it replaces the field's text.
    work.Run(Options(), &shown, zv::PromptConfirm());
    zv::ShowNotices(work.TakeNotices());
    if (!shown.empty()) m_fileName->setText(QString::fromStdString(shown));
  });
}
