/*
 * Gives each FormulaUi service its fallback when the owner left that member empty: a modal exec,
 * the desktop file dialog, no refresh, and -1 for the chart period. The zvfui helpers convert
 * UTF-8 to GBK, send message boxes through the installed prompt, and paint the 16x16 formula icons
 * in code, keeping each icon by its index.
 */
#include "formulaui/formulaui.h"

#include <QDialog>
#include <QFileDialog>
#include <QPainter>
#include <QPixmap>
#include <map>

#include "formulaui/formulauilocal.h"
#include "platform/gbk.h"
#include "platform/services.h"

int FormulaUi::Run(QDialog& dialog) const { return runDialog ? runDialog(dialog) : dialog.exec(); }

QString FormulaUi::ChooseFile(QWidget* parent, bool save, const QString& filter, const QString& folder,
                              const QString& fileName) const {
  if (chooseFile) return chooseFile(parent, save, filter, folder, fileName);
  // The proposed name is joined to the folder with a slash: folder "/tmp" and name "a.ts" start
  // the dialog at "/tmp/a.ts", while an empty name starts it at the folder itself.
  const QString start = fileName.isEmpty() ? folder : folder + "/" + fileName;
  return save ? QFileDialog::getSaveFileName(parent, QString(), start, filter)
              : QFileDialog::getOpenFileName(parent, QString(), start, filter);
}

void FormulaUi::RefreshPickDialogs() const {
  if (listener.refreshPickDialogs) listener.refreshPickDialogs();
}

void FormulaUi::RefreshCharts() const {
  if (listener.refreshCharts) listener.refreshCharts();
}

int FormulaUi::FirstChartPeriod() const { return listener.firstChartPeriod ? listener.firstChartPeriod() : -1; }

namespace zvfui {

std::string Gbk(const char* utf8) { return zv::Utf8ToGbk(utf8); }

int Tell(const std::string& gbk, int icon, int buttons, const std::string& captionGbk) {
  return zv::Prompt().Ask(gbk, captionGbk, buttons, icon);
}

QIcon FormulaIcon(int index) {
  // Each index is painted once; later calls return the stored icon, and indices without their own
  // case are stored under their own key as well.
  static std::map<int, QIcon> cache;
  auto it = cache.find(index);
  if (it != cache.end()) return it->second;
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Shared drawing for the page icons: a bordered sheet with a rising zigzag line, varied only by
  // the fill and line colours.
  auto page = [&](QColor fill, QColor mark) {
    p.setPen(QColor(60, 60, 60));
    p.setBrush(fill);
    p.drawRect(2, 1, 11, 13);
    p.setPen(QPen(mark, 1.6));
    p.drawPolyline(QPolygonF({QPointF(4, 11), QPointF(7, 6), QPointF(9, 9), QPointF(12, 4)}));
  };
  switch (index) {
    case 16:  // group: a folder
      p.setPen(QColor(150, 110, 20));
      p.setBrush(QColor(250, 210, 90));
      p.drawRect(1, 4, 14, 10);
      p.drawRect(1, 2, 6, 3);
      break;
    case 17:  // kind root: a book
      p.setPen(QColor(100, 0, 20));
      p.setBrush(QColor(200, 60, 60));
      p.drawRect(2, 1, 12, 14);
      p.setPen(Qt::white);
      p.drawLine(5, 4, 11, 4);
      p.drawLine(5, 7, 11, 7);
      break;
    case 8:  // function
      p.setPen(QColor(0, 0, 150));
      p.setFont(QFont("Sans", 9, QFont::Bold, true));
      p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "f");
      break;
    case 3: page(QColor(230, 245, 230), QColor(0, 140, 0)); break;
    case 5: page(QColor(250, 240, 220), QColor(200, 100, 0)); break;
    case 0: page(QColor(235, 235, 250), QColor(90, 0, 160)); break;
    case 12: case 14: case 15: case 20:
      p.setPen(QColor(120, 0, 0));
      p.setBrush(index == 20 ? QColor(120, 170, 230) : QColor(250, 200, 60));
      p.drawEllipse(2, 2, 12, 12);
      break;
    // Any index without its own case, 4 among them, gets the white page with a red line.
    default: page(QColor(250, 250, 250), QColor(200, 0, 0)); break;
  }
  // The painter has to end before the pixmap is wrapped in an icon, because the pixmap is still
  // its paint device.
  p.end();
  return cache[index] = QIcon(pm);
}

}  // namespace zvfui
