/*
 * Reads a stock's F10 text from a per-market folder and shows it in one read-only, non-wrapping,
 * fixed-font dialog. ShowText retitles and refills the dialog, then brings it to the front.
 */
#include "app/companyinfo.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "datastore/stockkind.h"
#include "platform/paths.h"

namespace {
constexpr long long kMaxF10Bytes = 8ll << 20;  // F10 texts are a few tens of kilobytes
}

bool ReadCompanyInfoText(const std::string& code, int kind, std::string& gbk) {
  const uint16_t market = GetMarketOfKind(kind);
  if (market != MARKET_SH && market != MARKET_SZ) return false;
  const char* folder = market == MARKET_SH ? "Data\\sh\\f10\\" : "Data\\sz\\f10\\";
  const std::string name = code + ".TXT";
  // The name is checked before it is joined to the folder, so an empty code or one with path parts
  // reads nothing.
  if (code.empty() || !zv::IsSafeFileName(name)) return false;
  const std::string path = zv::StorePath(folder) + name;  // appended: a 0x5C byte is no separator
  const long long size = zv::FileSize(path);
  // The size is checked before reading, so a file over 8 MiB (8388608 bytes) is refused without
  // being loaded.
  return size >= 0 && size <= kMaxF10Bytes && zv::ReadWholeFile(path, gbk);
}

CCompanyInfoDlg::CCompanyInfoDlg(QWidget* parent) : QDialog(parent) {
  m_text = new QPlainTextEdit;
  m_text->setReadOnly(true);
  m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // F10 texts line their tables up in character cells.
  m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_text);
  resize(760, 560);
}

void CCompanyInfoDlg::ShowText(const std::string& gbkTitle, const std::string& gbkText) {
  setWindowTitle(zv::UiText(gbkTitle));
  // GBK text is converted for display; the title and body are replaced on each call.
  m_text->setPlainText(zv::UiText(gbkText));
  show();
  raise();
  activateWindow();
}
