#include "quoteboard/reportscrollbar.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include "controls/grid/gridtypes.h"

CReportScrollBar::CReportScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("5002"));
  setRange(0, 500);
  setSingleStep(1);
  setPageStep(1);
  setFocusPolicy(Qt::NoFocus);  // the board's grid keeps the keyboard
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    const int code = ScrollCodeOfAction(action);
    if (code >= 0) emit scrollAction(code, sliderPosition());
  });
}

int CReportScrollBar::ScrollCodeOfAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGERIGHT;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return -1;
  }
}

void CReportScrollBar::paintEvent(QPaintEvent*) {
  // Drawn whole, background first (the bar is opaque); the widget's backing store already
  // shows it at once, so the splitter dragging its width on every mouse move does not flicker.
  QPainter p(this);
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.rect = rect();
  opt.subControls = QStyle::SC_All;
  p.fillRect(opt.rect, palette().window());
  style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
}
