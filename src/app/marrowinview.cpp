#include "app/marrowinview.h"

CMarrowinView::CMarrowinView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
}
