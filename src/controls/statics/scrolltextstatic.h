#pragma once
// A one-line ticker that scrolls right to left; in mode 2 the text is "|part|part|...|" and the
// parts alternate between two colours, the even ones three pixels lower.
#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "controls/grid/gridtypes.h"

class CScrollTextStatic : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTimerId = 666;

  explicit CScrollTextStatic(QWidget* parent = nullptr);
  ~CScrollTextStatic() override;

  void SetText(const QString& text);
  QString GetText() const { return m_text; }
  void SetColors(COLORREF color1, COLORREF color2);
  void SetFontFace(const QString& face);
  void SetFontHeight(int height);
  void SetScrollStep(int pixels) { m_step = pixels; }
  void StartScroll(int mode);
  void ResumeScroll();
  // Timer 666: one step left.
  void OnTimer();
  void OnMouseMove();
  bool IsScrolling() const { return m_scrolling != 0; }
  QTimer& Timer() { return m_timer; }
  // The picture of the next paint (wrapping happens while drawing).
  void Render(QImage& image);

  int32_t m_scrollX = 0;
  COLORREF m_color2 = 0x00FF00;
  COLORREF m_color1 = 0xFFFFFF;
  int32_t m_step = 2;  // no step given: two pixels a tick
  int32_t m_mode = 2;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void MakeFont();
  QString m_textCopy;
  int32_t m_fontHeight = 15;
  QString m_fontFace = QStringLiteral("Comic Sans MS");
  QRect m_rcClient;
  QString m_text;
  QFont m_font;
  int32_t m_scrolling = 0;
  QTimer m_timer;
};
