/*
 * Builds a preview main window dressed in the skin, using bar layouts read from bundled resources.
 * ShippedSkinLayout parses Skin.ini into sections and the toolbar text into the two sub bars only
 * once. It keeps the result in a function-local static, so every later call returns the same
 * unchanging object. MakeSkinPreviewFrame installs the skin, assembles the window, MDI area and
 * menu bar, initialises the skin on them, and then passes the cached layout to the Show...Ex
 * exports as parallel arrays. Its pointer tables are local vectors that point into the static
 * layout's strings, and they go away when the function returns.
 */
#include "skin/skinpreview.h"

#include <QFile>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextStream>
#include <algorithm>

#include "skin/skinexports.h"

namespace {

// Each pointer aims into a string of v, so the result is usable only while v lives unchanged. In
// this file v is always a member of the static layout.
std::vector<const char16_t*> PreviewPtrs(const std::vector<std::u16string>& v) {
  std::vector<const char16_t*> out;
  for (const auto& s : v) out.push_back(s.c_str());
  return out;
}

QStringList ResourceLines(const QString& name) {
  // A resource that cannot be opened yields an empty list. That leaves every section empty, so the
  // layout keeps its default sizes and its bars stay empty.
  QFile file(QStringLiteral(":/skin/shipped/") + name);
  QStringList lines;
  if (!file.open(QIODevice::ReadOnly)) return lines;
  QTextStream in(&file);
  while (!in.atEnd()) lines << in.readLine().trimmed();
  return lines;
}

using IniSections = QHash<QString, QHash<QString, QString>>;

// Lines without '=', or starting with it, are skipped. A repeated key in one section keeps its
// last value.
IniSections ReadIni(const QStringList& lines) {
  IniSections ini;
  QString section;
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // "[NavigationBar]" gives the section name "NavigationBar".
      section = line.mid(1, line.size() - 2);
    } else if (const int eq = line.indexOf(QLatin1Char('=')); eq > 0) {
      ini[section][line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
  }
  return ini;
}

// Empty pieces are dropped, so "a,,b" gives two entries and shifts every later title against the
// ids list.
std::vector<std::u16string> Texts(const QString& list) {
  std::vector<std::u16string> out;
  for (const QString& s : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.toStdU16String());
  return out;
}

// A piece that is not a number reads as 0.
std::vector<int32_t> Ints(const QString& list) {
  std::vector<int32_t> out;
  for (const QString& s : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.toInt());
  return out;
}

SkinShippedLayout::Bar SideBar(const QHash<QString, QString>& section) {
  SkinShippedLayout::Bar bar;
  bar.titles = Texts(section.value(QStringLiteral("BtTitle")));
  bar.ids = Ints(section.value(QStringLiteral("BtId")));
  bar.enabled = Ints(section.value(QStringLiteral("BtEnable")));
  // The bar keeps only as many entries as its shortest list and BtCount allow. For example, 5
  // titles, 4 ids, 5 flags and a BtCount of 6 keep 4 entries. A missing BtCount reads 0 and
  // empties the bar.
  const size_t n = std::min({bar.titles.size(), bar.ids.size(), bar.enabled.size(),
                             static_cast<size_t>(section.value(QStringLiteral("BtCount")).toInt())});
  // Side bars fill only titles, ids and enabled; files, widths and halfHeights stay empty.
  bar.titles.resize(n), bar.ids.resize(n), bar.enabled.resize(n);
  return bar;
}

// A row "title;command;button id;image file;half height;" as the frame writes it into the
// skin's settings: the title "SEP" is a separator of width 0.
void AddSubBarRow(SkinShippedLayout::Bar& bar, const QString& row) {
  // The trailing ';' makes "A;cmd;12;a.bmp;1;" six fields. The command field is not used, and a
  // row with fewer than five fields is ignored.
  const QStringList f = row.split(QLatin1Char(';'));
  if (f.size() < 5) return;
  bar.titles.push_back(f[0].toStdU16String());
  bar.files.push_back(f[3].toStdU16String());
  bar.widths.push_back(f[0] == QStringLiteral("SEP") ? 0 : 1);
  bar.ids.push_back(f[2].toInt());
  bar.enabled.push_back(1);
  bar.halfHeights.push_back(f[4].toInt());
}

}  // namespace

// The lambda runs once, on first use; after that, callers share the same const object.
const SkinShippedLayout& ShippedSkinLayout() {
  static const SkinShippedLayout layout = [] {
    SkinShippedLayout l;
    const IniSections ini = ReadIni(ResourceLines(QStringLiteral("Skin.ini")));
    const auto& skin = ini.value(QStringLiteral("Skin"));
    // Each default applies only when the key is absent; a value that is present but not numeric
    // reads as 0.
    l.cyCaption = skin.value(QStringLiteral("CYCAPTION"), QStringLiteral("40")).toInt();
    l.cxFrame = skin.value(QStringLiteral("CXFRAME"), QStringLiteral("6")).toInt();
    l.cyFrame = skin.value(QStringLiteral("CYFRAME"), QStringLiteral("6")).toInt();
    l.capLeft = skin.value(QStringLiteral("CapLeft"), QStringLiteral("0")).toInt();
    const auto& nav = ini.value(QStringLiteral("NavigationBar"));
    l.navLeft = nav.value(QStringLiteral("BtLeft")).toInt();
    l.navTop = nav.value(QStringLiteral("BtTop")).toInt();
    l.nav = SideBar(nav);
    l.left = SideBar(ini.value(QStringLiteral("LeftBar")));
    l.right = SideBar(ini.value(QStringLiteral("RightBar")));
    // Rows before the first marker are ignored. "<toolbar>" sends the rows after it to the first
    // sub bar, and "<toolbar2>" sends them to the second.
    int bar = -1;
    for (const QString& line : ResourceLines(QStringLiteral("client-toolbars.txt"))) {
      if (line == QStringLiteral("<toolbar>")) bar = 0;
      else if (line == QStringLiteral("<toolbar2>")) bar = 1;
      else if (bar >= 0) AddSubBarRow(l.sub[bar], line);
    }
    for (int k = 0; k < 2; ++k) {
      // The BtCount of SubBar_1 or SubBar_2 can only shorten the rows read from the text file,
      // never lengthen them. A missing section reads 0 and clears that bar.
      const int count = ini.value(QStringLiteral("SubBar_%1").arg(k + 1)).value(QStringLiteral("BtCount")).toInt();
      SkinShippedLayout::Bar& b = l.sub[k];
      if (b.Count() > count) {
        const size_t n = static_cast<size_t>(count);
        b.titles.resize(n), b.files.resize(n), b.widths.resize(n), b.ids.resize(n), b.enabled.resize(n),
            b.halfHeights.resize(n);
      }
    }
    return l;
  }();
  return layout;
}

QStringList ShippedMenuTitles(bool chart) {
  QStringList titles = {QStringLiteral("系统"), QStringLiteral("查看")};
  if (chart) titles << QStringLiteral("分析") << QStringLiteral("画线") << QStringLiteral("功能");
  titles << QStringLiteral("工具") << QStringLiteral("资讯") << QStringLiteral("选股") << QStringLiteral("数据")
         << QStringLiteral("全球") << QStringLiteral("测评") << QStringLiteral("帮助");
  return titles;
}

std::unique_ptr<QMainWindow> MakeSkinPreviewFrame(const SkinPreviewOptions& o) {
  const uint32_t bk = 0x7A4A1E, bd = 0x3A2A10, title = 0xB07030;
  const SkinShippedLayout& l = ShippedSkinLayout();
  // Caption height and caption offset come from the options, and frame widths come from the
  // shipped layout. The same three colours go to InitFerralSkin below.
  InstallFerralSkinEx(bk, bd, title, o.bgStyle, o.cyCaption, l.cxFrame, l.cyFrame, o.capLeft, 0x88000000u);
  auto win = std::make_unique<QMainWindow>();
  win->setWindowTitle(o.title);
  auto* mdi = new QMdiArea;
  mdi->setBackground(QColor(0x10, 0x10, 0x10));
  win->setCentralWidget(mdi);
  // An empty child stands in for the board. It is maximised only at the end, once the main window
  // has been shown.
  auto* child = mdi->addSubWindow(new QWidget);
  child->setWindowTitle(QStringLiteral("动态显示牌"));
  auto* bar = new QMenuBar(win.get());
  // Each menu gets one placeholder item, so it has something to open.
  for (const QString& t : ShippedMenuTitles(o.chart)) bar->addMenu(t)->addAction(QStringLiteral("项目"));
  win->setMenuWidget(bar);
  // The menu bar is set on the window before this call, so the skin finds the window, the MDI area
  // and the menu already in place.
  InitFerralSkin(bk, bd, title, o.bgStyle, win.get(), mdi);
  ShowMenuBar(bar);
  // navTitles must outlive the call below, since it holds the only array of title pointers.
  auto navTitles = PreviewPtrs(l.nav.titles);
  ShowNavigationBarEx(l.navLeft, l.navTop, l.nav.Count(), navTitles.data(), l.nav.ids.data(), l.nav.enabled.data());
  const SkinShippedLayout::Bar& sub = l.sub[o.chart ? 1 : 0];
  auto st = PreviewPtrs(sub.titles), sf = PreviewPtrs(sub.files);
  ShowSubBarEx(sub.Count(), st.data(), sf.data(), sub.widths.data(), sub.ids.data(), sub.halfHeights.data());
  auto lp = PreviewPtrs(l.left.titles), rp = PreviewPtrs(l.right.titles);
  ShowLeftBarEx(l.left.Count(), lp.data(), l.left.ids.data(), l.left.enabled.data());
  ShowRightBarEx(l.right.Count(), rp.data(), l.right.ids.data(), l.right.enabled.data());
  win->resize(o.size);
  if (o.maximized) win->showMaximized();
  else win->show();
  child->showMaximized();
  return win;
}
