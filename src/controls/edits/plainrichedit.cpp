/*
 * Sets up a read-only, width-wrapped text panel with an always-visible scroll bar and a 9-point
 * font, and swallows every key press and release.
 */
#include "controls/edits/plainrichedit.h"

#include <QKeyEvent>

CPlainRichEdit::CPlainRichEdit(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QTextEdit::WidgetWidth);
  QFont f(QStringLiteral("宋体"));
  f.setPointSize(9);
  f.setBold(false);
  setCurrentFont(f);
  document()->setDefaultFont(f);
}

void CPlainRichEdit::keyPressEvent(QKeyEvent* e) { e->accept(); }

void CPlainRichEdit::keyReleaseEvent(QKeyEvent* e) { e->accept(); }
