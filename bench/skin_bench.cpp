// The skinned main frame: a whole frame paint of a 1920x1080 window, and the repaint after
// the pointer moves onto a sub-bar button (the clip region the hover paints); a 300-px skinned
// scroll bar painted whole, and a 65-item popup menu opened.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "skin/skincontrols.h"
#include "skin/skinexports.h"
#include "skin/skinframe.h"
#include "skin/skinpreview.h"
#include "skin/skinstate.h"

namespace {

void BM_SkinFullFramePaint(benchmark::State& state) {
  SkinPreviewOptions o;
  o.bgStyle = static_cast<int>(state.range(0));
  o.size = QSize(1920, 1080);
  auto win = MakeSkinPreviewFrame(o);
  QApplication::processEvents();
  CSkinFrame* frame = MainFrameSkin();
  QImage target(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    frame->DrawFrame(p, QRegion());
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  UninstallFerralSkin();
}
BENCHMARK(BM_SkinFullFramePaint)->Arg(0)->Arg(3)->Arg(4)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_SkinHoverRepaint(benchmark::State& state) {
  SkinPreviewOptions o;
  o.size = QSize(1920, 1080);
  auto win = MakeSkinPreviewFrame(o);
  QApplication::processEvents();
  CSkinFrame* frame = MainFrameSkin();
  QImage target(1920, 1080, QImage::Format_RGB32);
  const SkinRect w{0, 0, 1920, 1080};
  int k = 0;
  for (auto _ : state) {
    // The pointer moves from one sub-bar button to the next; only the region around it paints.
    const int code = SkinHit::SubFirst + (k++ % 3);
    frame->m_hotItem = code;
    const SkinRect r = frame->GetItemRect(code, w);
    const QRegion clip(QRect(QPoint(r.left - 160, r.top - 100), QPoint(r.right + 560, r.bottom + 100)));
    QPainter p(&target);
    frame->DrawFrame(p, clip);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  UninstallFerralSkin();
}
BENCHMARK(BM_SkinHoverRepaint)->Unit(benchmark::kMillisecond);

void BM_SkinScrollBarPaint(benchmark::State& state) {
  InstallFerralSkinEx(0x804020, 0x303030, 0x606060, 0, 40, 6, 6, 0, kSkinButtons | kSkinScrollBars);
  QMainWindow host;
  QScrollBar bar(Qt::Vertical, &host);
  bar.setRange(0, 9999);
  bar.setPageStep(100);
  bar.setValue(4000);
  bar.resize(kSkinGridBarWidth, 300);
  QImage target(bar.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    bar.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  UninstallFerralSkin();
}
BENCHMARK(BM_SkinScrollBarPaint)->Unit(benchmark::kMillisecond);

// Building, laying out and painting the first frame of a popup of 65 items (three columns).
void BM_SkinPopupMenuOpen(benchmark::State& state) {
  InstallFerralSkinEx(0x804020, 0x303030, 0x606060, 0, 40, 6, 6, 0, kSkinButtons | kSkinScrollBars);
  for (auto _ : state) {
    QMenu menu;
    for (int i = 0; i < 65; ++i) menu.addAction(QStringLiteral("指标 %1\tCtrl+%2").arg(i).arg(i % 10));
    menu.ensurePolished();
    menu.adjustSize();
    QImage target(menu.size(), QImage::Format_ARGB32_Premultiplied);
    menu.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  UninstallFerralSkin();
}
BENCHMARK(BM_SkinPopupMenuOpen)->Unit(benchmark::kMillisecond);

}  // namespace
