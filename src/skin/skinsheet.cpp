// A sheet of every skinned control in its normal, hot, pressed and disabled states, drawn
// through the installed style with every control flag on.
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QHeaderView>
#include <QTableWidget>

#include "skin/skincontrols.h"
#include "skin/skinexports.h"
#include "skin/skinparttwo.h"
#include "skin/skinstate.h"

namespace {

// The order matches the sheet's columns and kStateNames.
enum SheetState { kNormal, kHot, kPressed, kDisabled };
const char* const kStateNames[] = {"normal", "hot", "pressed", "disabled"};

// Normal is just State_Enabled, and disabled has no bits at all. Pressed adds MouseOver as well as
// Sunken, so a check for hover still sees it.
QStyle::State StateBits(int s) {
  QStyle::State st = s == kDisabled ? QStyle::State_None : QStyle::State_Enabled;
  if (s == kHot) st |= QStyle::State_MouseOver;
  if (s == kPressed) st |= QStyle::State_Sunken | QStyle::State_MouseOver;
  return st;
}

// Every cell is painted into its own image, filled with the sheet's backdrop colour, so each
// control can draw at its option rect's origin (0,0).
QImage Draw(QSize size, const std::function<void(QPainter&)>& paint) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(236, 233, 216));
  QPainter p(&img);
  paint(p);
  return img;
}

}  // namespace

// Saves SkinFlags, turns on all five control flags and installs the skin style. It then draws one
// row per control kind, removes the style and restores the flags. A zero background colour gets a
// default, and it is left at that value afterwards.
QImage SkinRenderControlSheet() {
  const uint32_t oldFlags = SkinFlags();
  SkinFlags() = kSkinButtons | kSkinStatics | kSkinEdits | kSkinLists | kSkinScrollBars;
  if (!SkinState().bkColor) SkinState().bkColor = 0x804020;
  SkinInstallControlStyle();
  QStyle* style = QApplication::style();

  // The four state columns end near x = 630. The space to their right holds the vertical progress
  // bar and the information box.
  QImage sheet(1160, 560, QImage::Format_RGB32);
  sheet.fill(QColor(236, 233, 216));
  QPainter p(&sheet);
  p.setPen(Qt::black);
  // Column s starts at x = 110 + s * 130, so "pressed" (s = 2) is at 370.
  const int col0 = 110, colW = 130;
  for (int s = 0; s < 4; ++s) p.drawText(col0 + s * colW, 16, QString::fromLatin1(kStateNames[s]));

  // The bars' parent is a main window, not a scroll area, so WantsSkinnedScrollBar accepts them.
  QMainWindow host;  // scroll bars of a view: skinned
  QPushButton button(QString::fromUtf8("确定"), &host);
  button.resize(100, 26);
  QScrollBar vbar(Qt::Vertical, &host), hbar(Qt::Horizontal, &host);
  vbar.resize(17, 120), hbar.resize(95, 17);
  QLineEdit edit(QString::fromUtf8("600000"), &host);
  edit.resize(110, 22);
  QProgressBar progress(&host);
  QMenu menu;

  // y is the top of the current row. Each block moves it past its own height plus a gap.
  int y = 28;
  // Row names go in the left margin, vertically centred over the row's height h.
  auto label = [&](const char* text, int h) { p.drawText(QRect(6, y, col0 - 10, h), Qt::AlignVCenter, QString::fromUtf8(text)); };

  label("按钮", 26);
  for (int s = 0; s < 4; ++s) {
    QStyleOptionButton o;
    o.initFrom(&button);
    o.rect = QRect(0, 0, 100, 26);
    o.text = button.text();
    o.state = StateBits(s) | QStyle::State_Raised;
    p.drawImage(col0 + s * colW, y, Draw(o.rect.size(), [&](QPainter& q) { style->drawControl(QStyle::CE_PushButton, &o, &q, &button); }));
  }
  y += 40;

  label("滚动条", 120);
  for (int s = 0; s < 4; ++s) {
    for (int h = 0; h < 2; ++h) {
      QScrollBar& bar = h ? hbar : vbar;
      QStyleOptionSlider o;
      o.initFrom(&bar);
      o.rect = QRect(QPoint(), bar.size());
      o.orientation = h ? Qt::Horizontal : Qt::Vertical;
      // A range of 0 to 99 with a page of 10 and position 40 gives the thumb a visible size and a
      // position inside the track.
      o.minimum = 0, o.maximum = 99, o.pageStep = 10, o.sliderPosition = o.sliderValue = 40;
      o.state = StateBits(s) | (h ? QStyle::State_Horizontal : QStyle::State_None);
      // Hot and pressed: the second arrow; pressed also shows the dragged thumb on the other bar.
      o.activeSubControls = s == kPressed && h ? QStyle::SC_ScrollBarSlider
                            : (s == kHot || s == kPressed) ? QStyle::SC_ScrollBarAddLine
                                                           : QStyle::SC_None;
      const QImage img = Draw(o.rect.size(), [&](QPainter& q) { style->drawComplexControl(QStyle::CC_ScrollBar, &o, &q, &bar); });
      // The horizontal bar sits 50 pixels below the row top, and the vertical bar sits 103 pixels
      // to the right of the column start.
      p.drawImage(col0 + s * colW + (h ? 0 : 103), y + (h ? 50 : 0), img);
    }
  }
  y += 132;

  label("菜单", 19 * 3 + 10);
  const QString captions[] = {QString::fromUtf8("打开(&O)\tCtrl+O"), QString::fromUtf8("自选股"),
                              QString::fromUtf8("资金流向")};
  for (int s = 0; s < 4; ++s) {
    int iy = y;
    // Four items: a caption with a tab shortcut, a checked item, a separator, and item 3, which
    // reuses the third caption. In the pressed column, both item 0 and item 3 are selected.
    for (int i = 0; i < 4; ++i) {
      QStyleOptionMenuItem o;
      o.initFrom(&menu);
      const bool sep = i == 2;
      o.menuItemType = sep ? QStyleOptionMenuItem::Separator : QStyleOptionMenuItem::Normal;
      o.text = sep ? QString() : captions[i == 3 ? 2 : i];
      o.checkType = QStyleOptionMenuItem::NonExclusive;
      o.checked = i == 1;
      o.state = (s == kDisabled ? QStyle::State_None : QStyle::State_Enabled);
      if ((s == kHot || s == kPressed) && i == 0) o.state |= QStyle::State_Selected;
      if (s == kPressed && i == 3) o.state |= QStyle::State_Selected | QStyle::State_Sunken;
      // The separator height differs from the item height, so iy stacks items of two heights.
      const int h = sep ? kSkinMenuSeparatorHeight : kSkinMenuItemHeight;
      o.rect = QRect(0, 0, 120, h);
      p.drawImage(col0 + s * colW, iy, Draw(o.rect.size(), [&](QPainter& q) { style->drawControl(QStyle::CE_MenuItem, &o, &q, &menu); }));
      iy += h;
    }
  }
  y += 19 * 3 + 10 + 14;

  label("编辑框", 22);
  for (int s = 0; s < 4; ++s) {
    QStyleOptionFrame o;
    o.initFrom(&edit);
    o.rect = QRect(0, 0, 110, 22);
    o.lineWidth = 1;
    o.state = StateBits(s) | QStyle::State_Sunken;
    // PE_FrameLineEdit draws only the border, so the white field and the edit's text are painted
    // here by hand, with grey text when disabled.
    p.drawImage(col0 + s * colW, y, Draw(o.rect.size(), [&](QPainter& q) {
      q.fillRect(o.rect, Qt::white);
      style->drawPrimitive(QStyle::PE_FrameLineEdit, &o, &q, &edit);
      q.setPen(s == kDisabled ? Qt::gray : Qt::black);
      q.drawText(o.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter, edit.text());
    }));
  }
  y += 30;

  // The host's IP address control, as it makes itself known: a frame with the property and its
  // frameless fields.
  label("IP地址", 22);
  {
    // The property makes SkinIsIpAddressControl true, so the skin insets this frame's border by 2,
    // 2, -2 and -1 pixels.
    QFrame ip(&host);
    ip.setProperty(kSkinIpAddressProperty, true);
    for (int s = 0; s < 4; ++s) {
      QStyleOptionFrame o;
      o.initFrom(&ip);
      o.rect = QRect(0, 0, 120, 22);
      o.lineWidth = 1;
      o.state = StateBits(s) | QStyle::State_Sunken;
      p.drawImage(col0 + s * colW, y, Draw(o.rect.size(), [&](QPainter& q) {
        q.fillRect(o.rect, Qt::white);
        style->drawPrimitive(QStyle::PE_FrameLineEdit, &o, &q, &ip);
        q.setPen(s == kDisabled ? Qt::gray : Qt::black);
        q.drawText(o.rect, Qt::AlignCenter, QStringLiteral("192 . 168 . 1 . 20"));
      }));
    }
  }
  y += 36;

  label("进度条", 20);
  // The columns show progress values rather than states; every bar is drawn enabled.
  const int values[] = {0, 33, 67, 100};
  for (int s = 0; s < 4; ++s) {
    QStyleOptionProgressBar o;
    o.initFrom(&progress);
    o.rect = QRect(0, 0, 120, 20);
    o.minimum = 0, o.maximum = 100, o.progress = values[s], o.textVisible = true;
    o.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    p.drawImage(col0 + s * colW, y, Draw(o.rect.size(), [&](QPainter& q) { style->drawControl(QStyle::CE_ProgressBar, &o, &q, &progress); }));
  }
  {
    // Without State_Horizontal, the skin draws this bar vertically, filling a third of its height
    // from the bottom. It sits at a fixed y in the right-hand space.
    QStyleOptionProgressBar o;
    o.initFrom(&progress);
    o.rect = QRect(0, 0, 24, 110);
    o.minimum = 0, o.maximum = 3, o.progress = 1, o.textVisible = true;
    o.state = QStyle::State_Enabled;
    p.drawImage(col0 + 4 * colW + 10, 200, Draw(o.rect.size(), [&](QPainter& q) { style->drawControl(QStyle::CE_ProgressBar, &o, &q, &progress); }));
  }
  y += 34;

  label("列表", 90);
  {
    // The table is painted through its own widget grab, not through direct style calls. That way,
    // the header and selection go through SkinAttachControl's setup.
    QTableWidget table(3, 3, &host);
    table.setHorizontalHeaderLabels({QString::fromUtf8("代码"), QString::fromUtf8("名称"), QString::fromUtf8("涨幅")});
    const char* rows[3][3] = {{"600000", "浦发银行", "1.25%"}, {"000001", "平安银行", "-0.40%"}, {"600519", "贵州茅台", "0.88%"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) table.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
    table.verticalHeader()->hide();
    table.resize(320, 100);
    SkinAttachControl(&table);
    table.selectRow(1);
    p.drawImage(col0, y, table.grab().toImage());
  }
  y += 110;

  // The information box over a dark and a light backdrop, scaled to half.
  const std::u16string text =
      u"市场有风险，投资需谨慎。<b>这不是粗体</b> <a href=\"http://x\">这不是链接</a>\r\n第二段文字：行情数据仅供参考，"
      u"不构成任何投资建议。";
  // Shows the box, grabs its window, and hides it again with ShowAdsInfo(0, ...) further down. If
  // no window exists, this row is skipped.
  ShowAdsInfo(5, nullptr, text.c_str(), nullptr);
  if (QWidget* box = SkinInfoBoxWindow()) {
    QImage boxImage(box->size(), QImage::Format_ARGB32_Premultiplied);
    boxImage.fill(Qt::transparent);
    // The box is rendered without its background into a transparent image, so the dark-to-light
    // gradient shows through wherever the box is transparent.
    box->render(&boxImage, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage backdrop(box->size(), QImage::Format_RGB32);
    {
      QPainter b(&backdrop);
      QLinearGradient g(0, 0, backdrop.width(), 0);
      g.setColorAt(0, QColor(20, 20, 20));
      g.setColorAt(1, QColor(230, 230, 230));
      b.fillRect(backdrop.rect(), g);
      b.drawImage(0, 0, boxImage);
    }
    // The box image is scaled into a fixed 375 by 300 area to the right of the state columns.
    p.drawImage(QRect(col0 + 4 * colW + 60, 28, 375, 300), backdrop);
  }
  ShowAdsInfo(0, nullptr, nullptr, nullptr);
  // The painter is ended before the style is removed and the flags are restored.
  p.end();
  SkinRemoveControlStyle();
  SkinFlags() = oldFlags;
  return sheet;
}
