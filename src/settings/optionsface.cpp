/*
 * Edits the CFaceSchemes built from the document's system settings. The list picks a colour item,
 * the combo a preset scheme, and the two buttons run a colour or font dialog on the chosen item of
 * the current Values(). The dialogs are reached through the runColorDialog and runFontDialog
 * members, so they can be replaced. Every change invalidates only m_rcPreview, and paintEvent
 * redraws the miniature chart and quote board entirely from Values(). LogFontFromQFont turns a
 * chosen QFont back into the stored font record.
 */
#include "settings/optionsface.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "controls/draw/syscolor.h"
#include "controls/uifont.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "platform/colour.h"
#include "platform/gbk.h"

namespace {

QString FaceText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

}  // namespace

LogFontRecord LogFontFromQFont(const QFont& f, const LogFontRecord& base) {
  LogFontRecord r = base;
  // Uses the pixel size when the font has one; otherwise points are converted at 96 dpi and
  // rounded, so 9 pt gives 9*96/72 = 12 px and is stored as lfHeight -12.
  const int px = f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(f.pointSizeF() * 96.0 / 72.0 + 0.5);
  r.lfHeight = -std::max(1, px);
  r.lfWidth = 0;
  // Bold forces 700; any other weight is clamped into 1–1000.
  r.lfWeight = f.bold() ? 700 : std::clamp(static_cast<int>(f.weight()), 1, 1000);
  r.lfItalic = f.italic() ? 1 : 0;
  r.lfUnderline = f.underline() ? 1 : 0;
  r.lfStrikeOut = f.strikeOut() ? 1 : 0;
  // The face array is zeroed first so that none of base's face bytes remain after a shorter name.
  std::memset(r.lfFaceName, 0, sizeof r.lfFaceName);
  zv::CopyGbkField(r.lfFaceName, sizeof r.lfFaceName, zv::GbkText(f.family()));
  return r;
}

CSYSFACE::CSYSFACE(CPlimoDoc* doc, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_schemes(doc->m_sysCfg) {
  setFixedSize(500, 356);
  m_itemList = new QListWidget(this);
  m_itemList->setGeometry(8, 8, 150, 160);
  auto* label = new QLabel(FaceText("系统配色方案："), this);
  label->setGeometry(176, 10, 150, 20);
  m_schemeCombo = new QComboBox(this);
  m_schemeCombo->setGeometry(176, 32, 150, 24);
  m_colorButton = new QPushButton(FaceText("设置颜色"), this);
  m_colorButton->setGeometry(176, 74, 96, 26);
  m_fontButton = new QPushButton(FaceText("设置字体"), this);
  m_fontButton->setGeometry(176, 108, 96, 26);
  // Starts disabled because row 0 is selected and only rows 1 and 13 carry a font.
  m_fontButton->setEnabled(false);
  // The frame's title stands above it: the preview fills the frame from 8 pixels below its top.
  auto* previewLabel = new QLabel(FaceText("图形预览"), this);
  previewLabel->setGeometry(8, 172, 120, 18);
  m_previewBox = new QGroupBox(this);
  m_previewBox->setGeometry(4, 186, 492, 166);

  // The page start.
  for (const char* name : kFaceItemNames) m_itemList->addItem(FaceText(name));
  m_itemList->setCurrentRow(0);
  for (const char* name : kFaceSchemeNames) m_schemeCombo->addItem(FaceText(name));
  m_schemeCombo->setCurrentIndex(0);
  // The group box is a direct child, so its geometry is in page coordinates, which are the
  // coordinates paintEvent draws in.
  m_rcPreview = m_previewBox->geometry().adjusted(0, 8, 0, 0);
  // Taken once from baseFont and never changed by this page; the quote board's header row uses it
  // rather than either editable font.
  m_headerFont = doc->m_sysCfg.baseFont;

  connect(m_itemList, &QListWidget::currentRowChanged, this, [this] { OnSelchangeItem(); });
  connect(m_schemeCombo, &QComboBox::currentIndexChanged, this, [this](int s) { OnSelchangeScheme(s); });
  connect(m_colorButton, &QPushButton::clicked, this, [this] { OnSetColor(); });
  connect(m_fontButton, &QPushButton::clicked, this, [this] { OnSetFont(); });
  runColorDialog = [this](QColor& c) {
    const QColor chosen = QColorDialog::getColor(c, this);
    if (!chosen.isValid()) return false;
    c = chosen;
    return true;
  };
  runFontDialog = [this](QFont& f) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, f, this);
    if (ok) f = chosen;
    return ok;
  };
}

void CSYSFACE::OnSelchangeScheme(int s) {
  if (m_schemes.Select(s)) RedrawPreview();
}

void CSYSFACE::OnSelchangeItem() {
  const int s = m_itemList->currentRow();
  // Row 1 edits fonts[0] and row 13 edits fonts[1]; every other item has only a colour.
  m_fontButton->setEnabled(s == 1 || s == 13);
}

void CSYSFACE::OnSetColor() {
  const int s = m_itemList->currentRow();
  // Covers no selection (-1) and rows past the colour array.
  if (s < 0 || s >= FACE_ITEM_COUNT) return;
  QColor c = zv::ToQColor(Values().colors[s]);
  // A missing hook or a cancelled dialog leaves the colour as it was.
  if (!runColorDialog || !runColorDialog(c)) return;
  Values().colors[s] = zv::ToColorRef(c);
  RedrawPreview();
}

void CSYSFACE::OnSetFont() {
  int s = m_itemList->currentRow();
  if (s != 1 && s != 13) return;
  const int entry = s == 1 ? 0 : 1;
  QFont f = zv::UiFont(Values().fonts[entry]);
  if (!runFontDialog || !runFontDialog(f)) return;
  // The row is read again after the modal dialog, and the entry written follows it; its other
  // LogFontRecord fields come from that same entry.
  s = m_itemList->currentRow();
  if (s == 1)
    Values().fonts[0] = LogFontFromQFont(f, Values().fonts[0]);
  else if (s == 13)
    Values().fonts[1] = LogFontFromQFont(f, Values().fonts[1]);
  RedrawPreview();
}

void CSYSFACE::RedrawPreview() { update(m_rcPreview); }

void CSYSFACE::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawPreview(p, m_rcPreview);
}

// Colour indices used: 0 background, 2 axis, 1 price text, 6 trend, 7–12 indicator lines, 5 bars,
// 3 and 4 candles, 13–15 board text, 16 header row, 18 board, 19 first data row, 17 board rules.
void CSYSFACE::DrawPreview(QPainter& p, const QRect& rc) const {
  const FaceValues& v = Values();
  auto col = [&v](int i) { return zv::ToQColor(v.colors[i]); };
  auto pen = [&](int i, int w = 1) { p.setPen(QPen(col(i), w)); };
  // R and B lie one past the last pixel (left plus width), unlike QRect::right().
  const int L = rc.left(), T = rc.top(), R = rc.left() + rc.width(), B = rc.top() + rc.height();
  // M is the horizontal middle; X and Y are the chart origin, 40 px right of and 60 px below the
  // corner.
  const int M = (L + R) / 2, X = L + 40, Y = T + 60;
  p.save();
  p.setClipRect(rc);
  p.setBackgroundMode(Qt::TransparentMode);
  p.fillRect(rc, col(0));
  // Axes and grid.
  pen(2);
  p.drawLine(X, T + 5, X, B - 5);
  for (int y = 30; y <= 90; y += 30) p.drawLine(L + 35, T + y, M + 50, T + y);
  // Scale labels.
  p.setFont(zv::UiFont(v.fonts[0]));
  QFontMetrics fm(p.font());
  // The narrower the font, the further right the labels start: an averageCharWidth of 5 gives L +
  // 10, and from 8 upward they start at L.
  const int lx = L + std::max(0, 30 - 4 * fm.averageCharWidth());
  const char* labels[3] = {"70.0", "50.0", "30.0"};
  // As the chart writes them: the axis colour made readable on the background.
  p.setPen(zv::ToQColor(zv::LegibleColour(v.colors[2], v.colors[0])));
  for (int i = 0; i < 3; ++i) {
    // Each label is centred vertically on its grid line at T+30, T+60 or T+90.
    const int top = T + 30 + 30 * i - fm.height() / 2;
    p.drawText(QRect(lx, top, 200, fm.height()), Qt::AlignLeft | Qt::AlignTop, labels[i]);
  }
  pen(1);
  p.drawText(QRect(L + 80, T + 5, 200, fm.height()), Qt::AlignLeft | Qt::AlignTop, "1234.56");
  // Trend line.
  pen(6);
  // Rises as far as it runs, a 45-degree line ending at the top edge.
  p.drawLine(X, B - 20, X + (B - 20 - T), T);
  // Indicator lines.
  const int d = (M - L + 10) / 5;
  for (int k = 0; k < 6; ++k) {
    pen(7 + k);
    const int y0 = Y + 8 * k;
    // Line k starts 8k px lower and zigzags 8 px up and down.
    const QPoint pts[6] = {{X, y0}, {X + d, y0 + 8}, {X + 2 * d, y0 - 8}, {X + 3 * d, y0 + 8}, {X + 4 * d, y0 - 8}, {X + 5 * d, y0 + 8}};
    p.drawPolyline(pts, 6);
  }
  // Bar-chart bars.
  pen(5, 2);
  p.drawLine(X + 10, Y - 40, X + 10, Y - 10);
  p.drawLine(X + 30, Y - 35, X + 30, Y - 5);
  pen(5);
  p.drawLine(X + 4, Y - 35, X + 10, Y - 35);
  p.drawLine(X + 10, Y - 20, X + 16, Y - 20);
  p.drawLine(X + 24, Y - 25, X + 30, Y - 25);
  p.drawLine(X + 30, Y - 15, X + 36, Y - 15);
  // Candles.
  p.fillRect(QRect(QPoint(X + 120, Y - 35), QPoint(X + 130, Y - 5)), col(3));
  pen(3);
  p.drawLine(X + 125, Y - 40, X + 125, Y + 5);
  p.fillRect(QRect(QPoint(X + 140, Y - 45), QPoint(X + 150, Y - 15)), col(4));
  pen(4);
  p.drawLine(X + 145, Y - 50, X + 145, Y - 5);
  // Quote board.
  p.fillRect(QRect(QPoint(M + 50, T + 5), QPoint(R - 7, T + 105)), col(18));
  p.fillRect(QRect(QPoint(M + 50, T + 5), QPoint(R - 7, T + 25)), col(16));
  p.fillRect(QRect(QPoint(M + 50, T + 25), QPoint(R - 7, T + 45)), col(19));
  p.setFont(zv::UiFont(m_headerFont));
  const int hx[3] = {M + 55, M + 102, M + 148};
  const char* heads[3] = {"上涨", "平盘", "下跌"};
  for (int i = 0; i < 3; ++i) {
    pen(13 + i);
    p.drawText(QRect(hx[i], T + 8, 60, 20), Qt::AlignLeft | Qt::AlignTop, FaceText(heads[i]));
  }
  p.setFont(zv::UiFont(v.fonts[1]));
  const int cx[3] = {M + 55, M + 102, M + 149};
  const char* cells[4] = {"1234", "2345", "3456", "6789"};
  for (int i = 0; i < 3; ++i) {
    pen(13 + i);
    for (int r = 0; r < 4; ++r) p.drawText(QRect(cx[i], T + 27 + 20 * r, 60, 20), Qt::AlignLeft | Qt::AlignTop, cells[r]);
  }
  pen(17);
  // Six rules 20 px apart and five columns 47 px apart; with a 492 px width, M+50+188 reaches
  // L+484, one pixel short of R-7.
  for (int i = 0; i <= 5; ++i) p.drawLine(M + 50, T + 5 + 20 * i, R - 7, T + 5 + 20 * i);
  for (int i = 0; i <= 4; ++i) p.drawLine(M + 50 + 47 * i, T + 5, M + 50 + 47 * i, T + 105);
  p.restore();
}
