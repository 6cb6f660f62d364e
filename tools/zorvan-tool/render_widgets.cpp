// zorvan-tool render widgets: a sheet of the small controls (page-tab bar, hover button,
// colour picker and popup, scrolling text, owner-drawn menu items, gradients, icon list) or, with
// --skin, the skin's controls in their four states,
// drawn headless.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <iostream>
#include <string>

#include "controls/buttons/hoverbutton.h"
#include "controls/colorpicker/colorpicker.h"
#include "controls/draw/effectdc.h"
#include "controls/draw/gradient.h"
#include "controls/menus/ownerdrawmenu.h"
#include "controls/misc/iconlistbox.h"
#include "controls/pagewnd/pagewnd.h"
#include "controls/statics/scrolltextstatic.h"
#include "datastore/document/plimodoc.h"
#include "render_cmd.h"
#include "skin/skincontrols.h"

namespace {

// The usage line for argument errors; --skin takes no value.
const char* kUsage = "widgets [--tab N] [--skin] --out FILE.png";

// Returns the Usage code for a stray word, a missing --out or a --tab outside 0..10. It returns 1
// when the PNG cannot be written, and 0 otherwise.
int RenderWidgets(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {"tab", "out"});
  int tab = 0;
  if (!opts.words.empty() || opts.Get("out").empty() ||
      (opts.Has("tab") && !zvtool::ParseWholeOption(opts.Get("tab"), 0, 10, tab)))
    return zvtool::Usage("render " + std::string(kUsage));
  const auto app = zvtool::MakeOffscreenApp<QApplication>();
  // --skin writes only the skin's control sheet, and --tab is then not used.
  if (opts.Has("skin")) {
    if (!SkinRenderControlSheet().save(QString::fromStdString(opts.Get("out")), "PNG")) {
      std::cerr << "render widgets: cannot write " << opts.Get("out") << "\n";
      return 1;
    }
    return 0;
  }

  CPlimoDoc doc;
  // Settings and their defaults are read before the page-tab bar is given the document.
  doc.ReadSettings();
  doc.ApplySettingsDefaults();
  QImage sheet(800, 300, QImage::Format_RGB32);
  sheet.fill(QColor(240, 240, 240));
  QPainter p(&sheet);

  CPageWnd bar;
  bar.SetDocument(&doc);
  bar.LayoutInBoard(800 + 250, 316);
  // The --tab value chooses the bar's current page.
  bar.m_nCurPage = tab;
  QImage barImage;
  bar.RenderTo(barImage);
  p.drawImage(0, 0, barImage);

  CHoverButton button(QString::fromUtf8("增加"));
  button.resize(80, 26);
  // Three copies sit side by side at x 10, 100 and 190. The first passes the fourth DrawItem flag
  // as true, the second is drawn after an OnMouseMove call, and the third passes the third flag as
  // true.
  for (int i = 0; i < 3; ++i) {
    if (i == 1) button.OnMouseMove(false, true);
    QImage b(80, 26, QImage::Format_RGB32);
    QPainter bp(&b);
    button.DrawItem(bp, QRect(0, 0, 80, 26), i == 2, i == 0, false);
    bp.end();
    p.drawImage(10 + 90 * i, 30, b);
  }

  CColorPickerCtrl picker(nullptr, 1);
  picker.resize(60, 22);
  picker.SetColorNoNotify(0x0000FF);
  QImage pickerImage;
  // The picker and its popup are rendered into their own images and placed at x 300, with y 30 and
  // 60.
  picker.Render(pickerImage);
  p.drawImage(300, 30, pickerImage);
  CColorPopupWnd popup(0x00FF00, &picker);
  QImage popupImage;
  popup.Render(popupImage);
  p.drawImage(300, 60, popupImage);

  CScrollTextStatic ticker;
  ticker.resize(300, 22);
  ticker.SetText(QString::fromUtf8("|上证指数 3012.5|+0.8%|深证成指 9876.1|-0.3%|"));
  ticker.SetColors(0x0000FF, 0x008000);
  ticker.StartScroll(2);
  // The offset is set directly after StartScroll, so the picture shows a fixed scroll of 10
  // pixels.
  ticker.m_scrollX = 10;
  QImage tickerImage;
  ticker.Render(tickerImage);
  p.drawImage(400, 30, tickerImage);

  COwnerDrawMenu menu;
  menu.AppendItem(100, QString::fromUtf8("行情"));
  menu.AppendItem(COwnerDrawMenu::kSeparatorId, QString());
  menu.AppendItem(101, QString::fromUtf8("资讯"));
  QImage menuImage(90, 50, QImage::Format_RGB32);
  menuImage.fill(QColor(240, 240, 240));
  {
    QPainter mp(&menuImage);
    // The items are stacked 20, 10 and 20 pixels high. Only the first passes its first flag as
    // true.
    menu.DrawItem(mp, QRect(0, 0, 70, 20), 100, true, true);
    menu.DrawItem(mp, QRect(0, 20, 70, 10), COwnerDrawMenu::kSeparatorId, false, true);
    menu.DrawItem(mp, QRect(0, 30, 70, 20), 101, false, true);
  }
  p.drawImage(400, 70, menuImage);

  // Styles 1, 2 and 0 land at x 80, 150 and 10, so left to right they read 0, 1, 2.
  for (int style : {1, 2, 0}) zv::FillGradientRect(&p, QRect(10 + 70 * style, 140, 60, 40), 0, style, 0x996633);
  zv::DrawRoundButton(&p, 220, 140, 300, 166, 6, 0, 0xCC8844, true, 0x333333);
  zv::DrawTabButton(&p, 310, 140, 380, 162, 4, 1, 0x44AA44, true, 0x333333);
  CEffectDC::Draw3DBox(&p, 400, 140, 480, 180, 1, 0xC0C0C0, true);

  CIconListBox icons;
  icons.resize(200, 100);
  icons.AddItem(QString::fromUtf8("均线金叉"));
  icons.AddItem(QString::fromUtf8("放量突破"));
  icons.AddItem(QString::fromUtf8("底部反转"));
  // Three 30-pixel rows at x 500; the second row passes the first flag as true and the third row
  // the second flag.
  for (int i = 0; i < 3; ++i) icons.DrawItem(p, QRect(500, 140 + 30 * i, 200, 30), i, i == 1, i == 2);
  p.end();
  if (!sheet.save(QString::fromStdString(opts.Get("out")), "PNG")) {
    std::cerr << "render widgets: cannot write " << opts.Get("out") << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Registers widgets as a render subcommand with its usage line.
ZORVAN_RENDER_SUBCOMMAND("widgets", kUsage, RenderWidgets);
