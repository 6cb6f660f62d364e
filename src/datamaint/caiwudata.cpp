/*
 * Builds the financial-data page: a two-column list of one stock's 33 values, a stock-code field,
 * and buttons for extraction, import and export. Every edit of the code field reruns ShowStock,
 * which finds the stock in the document's stock data and fills the list from its base-info record.
 * Export, import and extraction pass the document's stock data to the caiwufile routines and
 * report the outcome in the status label. That label shares a grid cell with the progress bar, and
 * each action shows one of the two and hides the other.
 */
#include "datamaint/caiwudata.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/maintenance/caiwufile.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"

using zvmaint::Ui;

CCaiwuData::CCaiwuData(CPlimoDoc& doc, IKeyboardWizard* wizard, QWidget* parent) : QWidget(parent), m_doc(doc) {
  auto* g = new QGridLayout(this);
  m_list = new QTreeWidget;
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({Ui("名称"), Ui("数值")});
  m_list->setRootIsDecorated(false);
  m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
  m_list->header()->setDefaultAlignment(Qt::AlignCenter);
  m_code = new zvmaint::CStockCodeEdit(&doc.m_stockData, wizard);
  m_name = new QLabel;
  m_extract = new QPushButton(Ui("自动提取"));
  m_import = new QPushButton(Ui("导入"));
  m_export = new QPushButton(Ui("导出"));
  m_progressBar = new QProgressBar;
  m_progressBar->setTextVisible(false);
  m_progressBar->hide();
  m_status = new QLabel;
  g->addWidget(new QLabel(Ui("财务数据：(输入股票代码查看)")), 0, 0, 1, 4);
  g->addWidget(m_list, 1, 0, 6, 3);
  g->addWidget(new QLabel(Ui("股票代码：")), 1, 3);
  g->addWidget(m_code, 2, 3);
  g->addWidget(new QLabel(Ui("股票名称：")), 3, 3);
  g->addWidget(m_name, 4, 3);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_extract, m_import, m_export}) buttons->addWidget(b);
  g->addLayout(buttons, 5, 3);
  g->addWidget(m_progressBar, 7, 0, 1, 4);
  // This is the same cell as the progress bar. The bar starts hidden, so the status label is what
  // shows first.
  g->addWidget(m_status, 7, 0, 1, 4);
  // Drives m_progressBar during AutoExtract.
  m_progress = std::make_unique<zvmaint::CPageProgress>(m_progressBar);

  connect(m_code, &QLineEdit::textChanged, this, [this] { ShowStock(); });
  connect(m_export, &QPushButton::clicked, this, [this] {
    // The suggested path is a file under the data root. An empty result means the dialog was
    // cancelled, and nothing is exported.
    QString p = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(zv::DataRoot() + "/CaiWu.cai"),
                                             Ui("系统数据格式(*.cai)"));
    if (!p.isEmpty()) ExportFile(p.toStdString());
  });
  connect(m_import, &QPushButton::clicked, this, [this] {
    QString p = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(zv::DataRoot()),
                                             Ui("系统数据格式(*.cai) 分析家格式(*.fin) (*.cai *.fin)"));
    if (!p.isEmpty()) ImportFile(p.toStdString());
  });
  connect(m_extract, &QPushButton::clicked, this, [this] { AutoExtract(); });
}

CCaiwuData::~CCaiwuData() = default;

void CCaiwuData::ShowStock() {
  m_list->clear();
  const std::string code = m_code->text().toStdString();
  // Only 4- or 6-character codes are looked up. Anything else, such as a half-typed code, clears
  // the name and leaves the list empty.
  if (code.size() != 4 && code.size() != 6) {
    m_name->clear();
    return;
  }
  StockRecord* s = nullptr;
  // The lookup uses the kind that the code field derives from its own text.
  if (!m_doc.m_stockData.FindStock(code.c_str(), s, m_code->KindForText())) {
    m_name->clear();
    return;
  }
  m_name->setText(zv::UiText(zv::FieldString(s->name, sizeof s->name)));
  const BaseInfoRecord* b = StockBaseInfo(m_doc.m_stockData, s);
  // A stock without base info shows its name but leaves the list empty.
  if (!b) return;
  // Makes one row per kCaiwuValueNames entry and finance slot. Each value is printed with two
  // decimals in a 15-wide field, so 12.5 becomes ten spaces followed by 12.50, which is then
  // centred.
  for (int i = 0; i < 33; ++i) {
    auto* it = new QTreeWidgetItem({Ui(kCaiwuValueNames[i]), QString::fromStdString(zv::Format("%15.2f", static_cast<double>(b->finance[i])).c_str())});
    it->setTextAlignment(0, Qt::AlignCenter);
    it->setTextAlignment(1, Qt::AlignCenter);
    m_list->addTopLevelItem(it);
  }
}

void CCaiwuData::ExportFile(const std::string& path) {
  m_progressBar->hide();
  m_status->show();
  m_status->setText(Ui("正在导出..."));
  // A file that cannot be created gives a warning box and an empty status. No data and success
  // each set their own status text.
  switch (ExportCaiwuFile(m_doc.m_stockData, path)) {
    case CaiwuExportResult::kCannotCreate:
      zv::Prompt().Ask(zv::Utf8ToGbk("导出财务信息失败!"), zv::Utf8ToGbk("警告"), zv::PB_OK, zv::PI_WARNING);
      m_status->clear();
      break;
    case CaiwuExportResult::kNoData: m_status->setText(Ui("没有财务数据!")); break;
    case CaiwuExportResult::kDone: m_status->setText(Ui("导出完毕!")); break;
  }
}

void CCaiwuData::ImportFile(const std::string& path) {
  m_progressBar->hide();
  m_status->show();
  m_status->setText(Ui("正在导入财务数据..."));
  zv::Notices told;
  // Notices gathered during the import are shown after it returns. A zero result marks the import
  // as failed.
  int ok = ImportCaiwuFile(m_doc.m_stockData, path, told);
  zv::ShowNotices(told);
  m_status->setText(ok ? Ui("导入完毕!") : Ui("导入失败!"));
}

void CCaiwuData::AutoExtract() {
  m_status->hide();
  m_progressBar->show();
  m_progress->Reset();
  // Runs to the end before returning and updates the bar through m_progress. The status line comes
  // back only after extraction finishes.
  ExtractCaiwuFromF10(m_doc.m_stockData, *m_progress);
  m_progressBar->hide();
  m_status->show();
  m_status->setText(Ui("财务数据提取完毕!"));
}
