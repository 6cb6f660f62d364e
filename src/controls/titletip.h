#pragma once
// Tip windows. CZTitleTip: a multi-line tip shown 200 ms after it is asked for, 15 pixels
// right of and below a point. CGridTitleTip: the whole text of a grid cell that does not fit
// its cell, shown over the cell while the pointer stays there. Neither takes input: clicks
// are passed to the window below, and they never take the keyboard focus.
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "controls/grid/gridgeometry.h"

class IMarketDoc;

class CZTitleTip : public QWidget {
 public:
  static constexpr int kShowDelayMs = 200;

  // doc: the settings' grid font; null: the default font.
  explicit CZTitleTip(const IMarketDoc* doc = nullptr);
  void Create(QWidget* parent) { m_parent = parent; }
  // text: lines each ending in "\n" (text after the last "\n" is dropped); point in the
  // parent's client coordinates.
  void Show(const QString& text, QPoint point);
  void Hide();
  void OnTimer();
  bool IsPending() const { return m_timer.isActive(); }
  const QStringList& Lines() const { return m_lines; }
  QPoint TipPoint() const { return m_point; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void SetLines(const QString& text);
  int MeasureLines();
  QFont TipFont() const;

  const IMarketDoc* m_doc;
  QPoint m_point;
  int m_width = 0, m_height = 0, m_lineHeight = 0;
  QWidget* m_parent = nullptr;
  QStringList m_lines;
  QTimer m_timer;
};

class CGridTitleTip : public QWidget {
 public:
  CGridTitleTip();
  // parent: the widget whose client coordinates Show takes (the grid's viewport).
  void Create(QWidget* parent) { m_parent = parent; }
  // True when the tip is shown: the text does not fit the cell.
  bool Show(const GridRect& cellRect, const QString& text, int offset);
  bool Hide();
  const QString& Text() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void Forward(QMouseEvent* e);

  QWidget* m_parent = nullptr;
  QRect m_textRect;
  QString m_text;
};
