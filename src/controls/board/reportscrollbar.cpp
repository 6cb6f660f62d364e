#include "controls/board/reportscrollbar.h"

#include <QImage>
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
  // Drawn whole into one image and copied once: the splitter beside it drags the bar's width
  // on every mouse move, and a bar painted part by part flickers while that happens.
  QImage buffer(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  {
    QPainter bp(&buffer);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.rect = QRect(QPoint(0, 0), size());
    opt.subControls = QStyle::SC_All;
    bp.fillRect(opt.rect, palette().window());
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &bp, this);
  }
  QPainter p(this);
  p.drawImage(0, 0, buffer);
}
