// 输出数据: the window's grid, written as tab-separated text through a temporary file.
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"
#include "taview/outputgrid.h"

// The view hands its bar data and its minute data (when present) to the grid builder.
std::vector<std::vector<std::string>> CPlimoKlineShowView::FillOutputGrid(int window) const {
  return ::FillOutputGrid(*this, *m_pKline, m_pMinute.get(), window);
}

COutputDataDlg::COutputDataDlg(CPlimoKlineShowView* view, int window) : QDialog(view) {
  zv::InstallHelpKey(this);
  setWindowTitle(QStringLiteral("输出数据"));
  // The rows stay UTF-8 in m_rows, so the export writes exactly what the grid shows.
  m_rows = view->FillOutputGrid(window);
  // The column count comes from the first row alone.
  const int cols = m_rows.empty() ? 0 : static_cast<int>(m_rows[0].size());
  m_grid = new QTableWidget(static_cast<int>(m_rows.size()), cols, this);
  m_grid->horizontalHeader()->hide();
  m_grid->verticalHeader()->hide();
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (size_t r = 0; r < m_rows.size(); ++r)
    for (size_t c = 0; c < m_rows[r].size(); ++c)
      m_grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(zv::UiText(m_rows[r][c])));
  m_grid->resizeColumnsToContents();
  auto* copy = new QPushButton(QStringLiteral("复制到excel"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  copy->setDefault(true);
  // The result of OnCopyToExcel is ignored here, and the dialog stays open after a successful
  // write.
  connect(copy, &QPushButton::clicked, this, [this] { OnCopyToExcel(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(copy);
  buttons->addWidget(cancel);
  auto* box = new QVBoxLayout(this);
  box->addWidget(m_grid);
  box->addLayout(buttons);
  resize(640, 420);
}

bool COutputDataDlg::OnCopyToExcel() {
  // The bytes are built before any file is chosen.
  const std::string text = BuildExportText(m_rows);
  std::string path;
  if (m_askFileName) {
    path = m_askFileName();
  } else {
    const QString start = zv::UiText(zv::StorePath("outputData.xls"));
    // Qt's own overwrite question is turned off because the check below asks it through the
    // program's prompt.
    path = QFileDialog::getSaveFileName(this, QStringLiteral("输出数据"), start, QStringLiteral("*.xls"), nullptr,
                                        QFileDialog::DontConfirmOverwrite)
               .toStdString();
  }
  if (path.empty()) return false;
  // The prompt takes GBK text, so both the message and the caption are converted from UTF-8.
  auto ask = [](const std::string& utf8, int buttons, int icon) {
    return zv::Prompt().Ask(zv::Utf8ToGbk(utf8), zv::Utf8ToGbk("操作提示"), buttons, icon);
  };
  // An existing file is replaced only when the user answers Yes.
  if (zv::FileExists(path) && ask(path + "文件已存在，要覆盖吗？", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES)
    return false;
  // Any write failure is reported as the file being open elsewhere.
  if (!WriteExportFile(path, text)) {
    ask("文件正在使用，请首先关闭文件！", zv::PB_OK, zv::PI_WARNING);
    return false;
  }
  return true;
}
