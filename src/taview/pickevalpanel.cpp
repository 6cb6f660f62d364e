#include "taview/pickevalpanel.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "chart/klineviewbase.h"
#include "controls/uitext.h"
#include "datastore/plimodoc.h"
#include "picking/pickevalreport.h"

void DrawPickEvalReport(QPainter& p, const QRect& r, CKlineViewBase& v) {
  CPickEvalReport* report = v.m_pDoc ? v.m_pDoc->m_pPickEvalReport : nullptr;
  if (!report) return;
  report->CollectFormulas(v.m_period, false);
  report->SetStock(v.m_stockCode);
  report->Evaluate(v.m_stockCode, v.m_stockKind, v.m_barCount, v.m_pBars.data(), &v.m_tickList, false);
  QFont heading(QString::fromUtf8("宋体"));
  heading.setPointSize(11);
  QFont body(QString::fromUtf8("宋体"));
  body.setPointSize(9);
  auto colour = [&](int index) {
    const uint32_t c = DocColor(v.m_pDoc, index);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  };
  const int bottom = r.bottom() - 30;
  int y = r.top() + 2;
  auto block = [&](const char* title, const std::string& text) {
    p.setFont(heading);
    p.setPen(colour(7));
    const int hh = QFontMetrics(heading).height();
    if (y + hh <= bottom) p.drawText(QRect(r.left() + 4, y, r.width() - 8, hh), Qt::AlignLeft, QString::fromUtf8(title));
    y += hh + 2;
    p.setFont(body);
    p.setPen(colour(1));
    const int lh = QFontMetrics(body).height();
    QString wrapped = zv::UiText(WrapReportText(text, r.width()));
    wrapped.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : wrapped.split(QLatin1Char('\n'))) {
      if (y + lh > bottom) return;
      p.drawText(QRect(r.left() + 4, y, r.width() - 8, lh), Qt::AlignLeft, line);
      y += lh;
    }
  };
  block("特色选股评测", report->m_result1);
  block("选股综合评测", report->m_result2);
}
