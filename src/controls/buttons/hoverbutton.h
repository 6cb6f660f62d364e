#pragma once
// A push button drawn by the program that lights up while the mouse is over it: raised 3-D
// edges, a centred one-line caption, hover and pressed colours, a hand cursor.
#include <QPushButton>

#include "controls/grid/gridtypes.h"

class CHoverButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CHoverButton(const QString& text = QString(), QWidget* parent = nullptr);
  ~CHoverButton() override;

  void SetOptionNoop(int, int) {}
  static const char* GetVersionText() { return "2.6"; }
  static int16_t GetVersionNumber() { return 26; }

  // Attaching: the default push-button state at this moment is kept for the button's life.
  void PreSubclassWindow();
  // Draws the button as its owner-draw handler does.
  void DrawItem(QPainter& p, const QRect& item, bool pressed, bool focused, bool disabled) const;
  // The hover state machine on one mouse move; overButton is whether the pointer's window is
  // the button itself.
  void OnMouseMove(bool leftHeld, bool overButton);
  void OnCaptureChanged();

  bool IsHovering() const { return m_hovering != 0; }
  bool HasCapture() const { return m_captured; }
  bool IsDefaultFramed() const { return m_default != 0; }
  COLORREF NormalBackground() const { return m_normalBk; }
  COLORREF NormalText() const { return m_normalText; }
  static constexpr COLORREF kHoverBackground = 0xD2D2D2;
  static constexpr COLORREF kHoverText = 0xFF0000;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  int32_t m_hovering = 0;
  bool m_captured = false;
  bool m_attached = false;
  int32_t m_default = 0;
  COLORREF m_normalBk = 0;
  COLORREF m_normalText = 0;
};
