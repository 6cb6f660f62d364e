#include "skin/skinpreview.h"

#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "skin/skinexports.h"

namespace {

std::vector<const char16_t*> PreviewPtrs(const std::vector<std::u16string>& v) {
  std::vector<const char16_t*> out;
  for (const auto& s : v) out.push_back(s.c_str());
  return out;
}

}  // namespace

std::unique_ptr<QMainWindow> MakeSkinPreviewFrame(const SkinPreviewOptions& o) {
  const uint32_t bk = 0x7A4A1E, bd = 0x3A2A10, title = 0xB07030;
  InstallFerralSkinEx(bk, bd, title, o.bgStyle, o.cyCaption, 6, 6, o.capLeft, 0x88000000u);
  auto win = std::make_unique<QMainWindow>();
  win->setWindowTitle(QString::fromUtf16(u"Zorvan 行情分析终端 - [动态显示牌]"));
  auto* client = new QWidget;
  client->setAutoFillBackground(true);
  client->setPalette(QPalette(QColor(0x10, 0x10, 0x10)));
  win->setCentralWidget(client);
  auto* bar = new QMenuBar(win.get());
  for (const char16_t* t : {u"系统", u"查看", u"工具", u"资讯", u"选股", u"数据", u"全球", u"测评", u"帮助"})
    bar->addMenu(QString::fromUtf16(t))->addAction(QString::fromUtf16(u"项目"));
  win->setMenuWidget(bar);
  InitFerralSkin(bk, bd, title, o.bgStyle, win.get(), nullptr);
  ShowMenuBar(bar);
  const std::vector<std::u16string> nav = {u"首页", u"行情", u"分析", u"资讯"};
  auto navPtrs = PreviewPtrs(nav);
  ShowNavigationBar(0, 0, static_cast<int>(nav.size()), navPtrs.data());
  const std::vector<std::u16string> subTitles = {u"行情", u"分析", u"资讯", u"", u"选股", u"自选", u"资料", u"排名"};
  const std::vector<std::u16string> subFiles = {u"hq.png", u"fx.png", u"zx.png", u"", u"xg.png", u"zxg.png", u"f10.png", u"排名"};
  const int32_t widths[] = {1, 1, 1, 0, 1, 1, 1, 2};
  auto st = PreviewPtrs(subTitles), sf = PreviewPtrs(subFiles);
  ShowSubBar(static_cast<int>(subTitles.size()), st.data(), sf.data(), widths);
  const std::vector<std::u16string> left = {u"行情", u"分析", u"F10"}, right = {u"自选", u"板块"};
  auto lp = PreviewPtrs(left), rp = PreviewPtrs(right);
  ShowLeftBar(static_cast<int>(left.size()), lp.data());
  ShowRightBar(static_cast<int>(right.size()), rp.data());
  win->resize(o.size);
  if (o.maximized) win->showMaximized();
  else win->show();
  return win;
}
