#pragma once
// The caption's news mark: "盘中消息" with a flashing icon while a server notice is new, and
// the web site's name. The window manager owns the real caption here, so the mark is a strip at
// the top right of the frame; its two areas are the links.
#include <QWidget>

class CCaptionNewsMark : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 20;
  explicit CCaptionNewsMark(QWidget* parent = nullptr);

  void SetFlash(bool on);
  bool Flash() const { return m_flash; }
  // 0 the notice area (0..60), 1 the site area (70..140), -1 elsewhere.
  static int HitArea(int x);
  // The strip drawn on its own, for tests and the render tool.
  QImage Render() const;

 signals:
  void areaClicked(int area);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void Draw(QPainter& p) const;
  bool m_flash = false;
};
