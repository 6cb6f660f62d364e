/*
 * Builds the import page: file type, source format, exchanges, source path and an all-or-period
 * choice. Options gathers these into ImportOptions. Changing the file type or the format resets
 * the source path, and OnBrowse picks a folder or a file depending on the format. OnImport runs
 * CDataImport over the document's K-line files and stock data. It keeps m_work pointed at the
 * running job, so the same button, now relabelled, can cancel it.
 */
#include "datamaint/importdata.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "datastore/document/plimodoc.h"
#include "platform/notice.h"
#include "platform/paths.h"

using zvmaint::Ui;

namespace {

// Joins a name onto the data root, such as StockData.day directly under it.
QString RootFile(const char* name) { return QString::fromStdString(zv::DataRoot() + "/" + name); }

}  // namespace

CImportData::CImportData(CPlimoDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
  auto* g = new QGridLayout(this);
  m_fileType = new QComboBox;
  m_fileType->addItems({Ui("日线数据"), Ui("五分钟数据")});
  m_format = new QComboBox;
  for (const char* f : {"系统数据格式", "钱龙数据格式", "分析家数据格式", "汇金数据格式", "胜龙数据格式"}) m_format->addItem(Ui(f));
  m_markets = new zvmaint::CExchangeList("上海交易所", "深圳交易所");
  m_source = new QLineEdit(RootFile("StockData.day"));
  auto* browse = new QPushButton("...");
  browse->setFixedWidth(32);
  auto* mode = new QGroupBox(Ui("导入方式"));
  m_all = new QRadioButton(Ui("全部引入"));
  m_period = new QRadioButton(Ui("时段引入"));
  m_all->setChecked(true);
  zvmaint::MakeDateRange(m_from, m_to);
  auto* mg = new QGridLayout(mode);
  mg->addWidget(m_all, 0, 0);
  mg->addWidget(m_period, 1, 0);
  mg->addWidget(m_from, 1, 1);
  mg->addWidget(new QLabel(Ui("到")), 1, 2);
  mg->addWidget(m_to, 1, 3);
  m_progressBar = new QProgressBar;
  m_progressBar->setTextVisible(false);
  m_button = new QPushButton(Ui("导入"));
  g->addWidget(new QLabel(Ui("文件类型：")), 0, 0);
  g->addWidget(m_fileType, 0, 1, 1, 2);
  g->addWidget(new QLabel(Ui("数据格式：")), 1, 0);
  g->addWidget(m_format, 1, 1, 1, 2);
  g->addWidget(new QLabel(Ui("范围选择：")), 2, 0);
  g->addWidget(m_markets, 2, 1, 1, 2);
  g->addWidget(new QLabel(Ui("数据来源：")), 3, 0);
  g->addWidget(m_source, 3, 1);
  g->addWidget(browse, 3, 2);
  g->addWidget(mode, 4, 0, 1, 3);
  g->addWidget(m_progressBar, 5, 0, 1, 2);
  g->addWidget(m_button, 5, 2);
  g->setRowStretch(6, 1);
  m_progress = std::make_unique<zvmaint::CPageProgress>(m_progressBar);

  connect(m_fileType, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeFileType(); });
  connect(m_format, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeFormat(); });
  connect(m_all, &QRadioButton::toggled, this, [this](bool) {
    m_from->setEnabled(m_period->isChecked());
    m_to->setEnabled(m_period->isChecked());
  });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(m_button, &QPushButton::clicked, this, [this] { OnImport(); });
}

CImportData::~CImportData() = default;

void CImportData::OnSelchangeFileType() {
  const bool day = m_fileType->currentIndex() == 0;
  m_source->setText(RootFile(day ? "StockData.day" : "StockData.min"));
  // Five-minute files take no format choice. The combo is disabled, but its index stays as it was.
  m_format->setEnabled(day);
}

void CImportData::OnSelchangeFormat() {
  // Indexed by the format's combo position. Index 0, and -1 for an empty combo, use the data-root
  // file instead, so entry 0 is null.
  static const char* const defaults[] = {nullptr, "/", "/superstk.dad", "/HUIJIN", "/SLON"};
  int i = m_format->currentIndex();
  m_source->setText(i <= 0 ? RootFile("StockData.day") : QString::fromUtf8(defaults[i]));
}

void CImportData::OnBrowse() {
  const bool day = m_fileType->currentIndex() == 0;
  const int f = m_format->currentIndex();
  // For day files in these three formats the source is a folder. A cancelled folder dialog keeps
  // the previous m_folder, which is still written back into the field.
  if (day && (f == IMPORT_QIANLONG || f == IMPORT_HUIJIN || f == IMPORT_SHENGLONG)) {
    QString dir = QFileDialog::getExistingDirectory(this, Ui("路径设置"), QString::fromStdString(m_folder));
    if (!dir.isEmpty()) m_folder = dir.trimmed().toStdString();
    m_source->setText(QString::fromStdString(m_folder));
    return;
  }
  // Five-minute imports always browse for *.min. Day imports browse for *.dad in the IMPORT_FXJ
  // format and *.day otherwise.
  QString filter = !day ? Ui("5分钟K线数据(*.min)") : f == IMPORT_FXJ ? Ui("分析家日线数据(*.dad)") : Ui("日线数据(*.day)");
  QString name = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(zv::DataRoot()), filter);
  m_source->setText(name);
}

ImportOptions CImportData::Options() const {
  ImportOptions o;
  o.fileType = m_fileType->currentIndex();
  o.format = m_format->currentIndex();
  o.shanghai = m_markets->Chosen(0);
  o.shenzhen = m_markets->Chosen(1);
  // mode 1 is the period and 0 imports everything. from and to are filled in either case.
  o.mode = m_period->isChecked() ? 1 : 0;
  o.from = zvmaint::ToTime(m_from->dateTime());
  o.to = zvmaint::ToTime(m_to->dateTime());
  o.source = m_source->text().toStdString();
  return o;
}

void CImportData::OnImport() {
  if (m_running) {
    // The click during a run stops it before its next stock.
    m_progress->Cancel();
    // m_work is non-null only between its set and reset around Run below.
    if (m_work) m_work->Cancel();
    m_button->setText(Ui("导入"));
    return;
  }
  // While m_running is set, a click on the button cancels instead of starting a second run.
  m_running = true;
  m_progress->Reset();
  CDataImport work(m_doc.KlineFiles(), &m_doc.m_stockData, *m_progress);
  // m_work points at a stack object, so it is cleared after Run returns, before work goes out of
  // scope.
  m_work = &work;
  m_button->setText(Ui("取消"));
  work.Run(Options(), zv::PromptConfirm());
  zv::ShowNotices(work.TakeNotices());
  m_work = nullptr;
  m_running = false;
  m_button->setText(Ui("导入"));
  // Empties the bar after every run, whether it was cancelled or not.
  m_progressBar->setValue(0);
}
