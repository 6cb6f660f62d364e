/*
 * Builds the ex-rights page: a five-column list of one stock's ex-rights records, a code field,
 * and add, edit, delete, import and export buttons. ShowStock is the hub. Every code change and
 * every add, edit or delete that goes through rebuilds the list from the document's stock data. It
 * also enables the record buttons only while the code names a known stock. Records are entered in
 * CChuquanInfoDlg, run through the replaceable runDialog. List rows match, by position, the
 * records that GetChuquanList returns.
 */
#include "datamaint/chuquandata.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "controls/uitext.h"
#include "datamaint/chuquaninfodlg.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"

using zvmaint::Ui;

CChuquanData::CChuquanData(CPlimoDoc& doc, IKeyboardWizard* wizard, QWidget* parent) : QWidget(parent), m_doc(doc) {
  auto* g = new QGridLayout(this);
  m_list = new QTreeWidget;
  m_list->setColumnCount(5);
  m_list->setHeaderLabels({Ui("除权日期"), Ui("每10股送股"), Ui("每10股配股"), Ui("每股配股价"), Ui("每10股分红")});
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->header()->setDefaultAlignment(Qt::AlignCenter);
  for (int c = 0; c < 5; ++c) m_list->setColumnWidth(c, 76);
  m_code = new zvmaint::CStockCodeEdit(&doc.m_stockData, wizard);
  m_name = new QLabel;
  m_add = new QPushButton(Ui("新增"));
  m_edit = new QPushButton(Ui("编辑"));
  m_delete = new QPushButton(Ui("删除"));
  m_import = new QPushButton(Ui("导入"));
  m_export = new QPushButton(Ui("导出"));
  // Add, edit and delete stay disabled until ShowStock finds a stock for the code.
  for (QPushButton* b : {m_add, m_edit, m_delete}) b->setEnabled(false);
  g->addWidget(new QLabel(Ui("除权数据：(输入股票代码查看除权记录)")), 0, 0, 1, 2);
  g->addWidget(m_list, 1, 0, 9, 1);
  g->addWidget(new QLabel(Ui("股票代码：")), 1, 1);
  g->addWidget(m_code, 2, 1);
  g->addWidget(new QLabel(Ui("股票名称：")), 3, 1);
  g->addWidget(m_name, 4, 1);
  int row = 5;
  for (QPushButton* b : {m_add, m_edit, m_delete, m_import, m_export}) g->addWidget(b, row++, 1);
  g->setColumnStretch(0, 1);

  // The default runner shows the dialog modally and returns true only when it is accepted.
  runDialog = [](CChuquanInfoDlg& d) { return d.exec() == QDialog::Accepted; };
  connect(m_code, &QLineEdit::textChanged, this, [this] { ShowStock(); });
  connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(m_export, &QPushButton::clicked, this, [this] {
    QString p = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(zv::DataRoot() + "/ChuQuan.chu"),
                                             Ui("系统数据格式(*.chu)"));
    if (!p.isEmpty()) ExportFile(p.toStdString());
  });
  connect(m_import, &QPushButton::clicked, this, [this] {
    QString p = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(zv::DataRoot()),
                                             Ui("系统数据格式(*.chu) 分析家格式(*.pwr) (*.chu *.pwr)"));
    if (!p.isEmpty()) ImportFile(p.toStdString());
  });
}

// Messages are written as UTF-8 literals and converted to GBK for the prompt service. The defaults
// give an OK box with an empty caption.
int CChuquanData::Say(const char* utf8, int buttons, int icon, const char* caption) {
  return zv::Prompt().Ask(zv::Utf8ToGbk(utf8), zv::Utf8ToGbk(caption), buttons, icon);
}

std::string CChuquanData::Code() const { return m_code->text().toStdString(); }

void CChuquanData::ShowStock() {
  const std::string code = Code();
  m_list->clear();
  StockRecord* s = nullptr;
  // A code that is not 4 or 6 characters long, or that is not found, clears the name and disables
  // the record buttons. This keeps any action from running against a stale code.
  if ((code.size() != 4 && code.size() != 6) ||
      !m_doc.m_stockData.FindStock(code.c_str(), s, m_code->KindForText())) {
    m_name->clear();
    for (QPushButton* b : {m_add, m_edit, m_delete}) b->setEnabled(false);
    return;
  }
  // Stores the kind derived from the text, so later add, edit and delete calls use the same kind
  // the list was built with.
  m_code->SetKind(m_code->KindForText());
  for (QPushButton* b : {m_add, m_edit, m_delete}) b->setEnabled(true);
  m_name->setText(zv::UiText(zv::FieldString(s->name, sizeof s->name)));
  ChuquanRecord* items = nullptr;
  // Rows are added in the order of the n records in items, so row i shows record i.
  int n = m_doc.m_stockData.GetChuquanList(code.c_str(), m_code->Kind(), items);
  for (int i = 0; i < n; ++i) {
    QStringList texts;
    for (const std::string& t : ChuquanRowTexts(items[i])) texts << QString::fromStdString(t);
    auto* it = new QTreeWidgetItem(texts);
    for (int c = 0; c < 5; ++c) it->setTextAlignment(c, Qt::AlignCenter);
    m_list->addTopLevelItem(it);
  }
}

void CChuquanData::OnAdd() {
  CChuquanInfoDlg dlg(this);
  if (!runDialog(dlg)) return;
  // kSameDay and kFull show a message and leave the list as it is. Any other result rebuilds the
  // list.
  switch (AddChuquanItem(m_doc.m_stockData, Code(), m_code->Kind(), MakeChuquanRecord(dlg.m_values))) {
    case ChuquanEditResult::kSameDay: Say("同一天只能除权一次!"); return;
    case ChuquanEditResult::kFull: Say("除权记录已满!"); return;
    default: break;
  }
  ShowStock();
}

void CChuquanData::OnEdit() {
  QTreeWidgetItem* it = m_list->currentItem();
  // A current item that is not selected counts as no choice.
  if (!it || !it->isSelected()) {
    Say("请选择其中一项!");
    return;
  }
  const int row = m_list->indexOfTopLevelItem(it);
  ChuquanRecord* items = nullptr;
  int n = m_doc.m_stockData.GetChuquanList(Code().c_str(), m_code->Kind(), items);
  // Returns quietly when the row index is past the records read back now.
  if (row < 0 || row >= n) return;
  CChuquanInfoDlg dlg(this);
  // Preset from the row as shown: the values with their two decimals.
  dlg.m_mode = 'M';
  // The date and order code come from the stored record itself, not from the row's text.
  dlg.m_values.date = items[row].date;
  dlg.m_values.bonusPer10 = it->text(1).trimmed().toFloat();
  dlg.m_values.rightsPer10 = it->text(2).trimmed().toFloat();
  dlg.m_values.rightsPrice = it->text(3).trimmed().toFloat();
  dlg.m_values.dividendPer10 = it->text(4).trimmed().toFloat();
  dlg.m_values.orderCode = items[row].orderCode;
  // The constructor already loaded the default values into the controls, so this second load is
  // what shows the preset record.
  dlg.LoadControls();
  if (!runDialog(dlg)) return;
  // The record is replaced at the same index its row had in the list.
  EditChuquanItem(m_doc.m_stockData, Code(), m_code->Kind(), row, MakeChuquanRecord(dlg.m_values));
  ShowStock();
}

void CChuquanData::OnDelete() {
  QTreeWidgetItem* it = m_list->currentItem();
  if (!it || !it->isSelected()) {
    Say("请选择其中一项!");
    return;
  }
  // Deleting needs an explicit Yes. The list position is passed as the record index.
  if (Say("要删除吗？", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  m_doc.m_stockData.DeleteChuquan(Code().c_str(), m_list->indexOfTopLevelItem(it), m_code->Kind());
  ShowStock();
}

void CChuquanData::ExportFile(const std::string& path) {
  switch (ExportChuquanFile(m_doc.m_stockData, path)) {
    case ChuquanExportResult::kCannotCreate: Say("导出除权信息失败!", zv::PB_OK, zv::PI_WARNING, "警告"); break;
    case ChuquanExportResult::kNoData: Say("没有除权数据!"); break;
    case ChuquanExportResult::kDone: Say("导出完毕!"); break;
  }
}

void CChuquanData::ImportFile(const std::string& path) {
  zv::Notices told;
  int ok = ImportChuquanFile(m_doc.m_stockData, path, told);
  zv::ShowNotices(told);
  // The import result is announced after any notices.
  Say(ok ? "引入完毕!" : "引入失败!");
}
