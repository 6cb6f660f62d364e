/*
 * Keeps CViewRegistry's placeholderViews count equal to the number of these views alive; a null
 * registry skips both steps.
 */
#include "app/marrowinview.h"

#include "controls/viewregistry.h"

CMarrowinView::CMarrowinView(CViewRegistry* views, QWidget* parent) : QPlainTextEdit(parent), m_views(views) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  if (m_views) ++m_views->placeholderViews;
}

CMarrowinView::~CMarrowinView() {
  if (m_views) --m_views->placeholderViews;
}
