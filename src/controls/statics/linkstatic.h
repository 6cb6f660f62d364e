#pragma once
// A static text that is a hyperlink: link colours, an underline while hovered, a hand cursor,
// a tip with the target and a click that opens it. Only http and https targets are opened,
// and only through the desktop's URL handler; no command line is ever built from a URL.
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <functional>

#include "controls/grid/gridtypes.h"

class CLinkStatic : public QLabel {
  Q_OBJECT

 public:
  explicit CLinkStatic(const QString& text = QString(), QWidget* parent = nullptr);
  ~CLinkStatic() override;

  void SetURL(const QString& url);
  QString GetURL() const { return m_url; }
  // hover -1 means the system highlight colour.
  void SetColours(COLORREF link, COLORREF visited, COLORREF hover = 0xFFFFFFFF);
  COLORREF GetLinkColour() const { return m_linkColour; }
  COLORREF GetVisitedColour() const { return m_visitedColour; }
  COLORREF GetHoverColour() const { return m_hoverColour; }
  void SetVisited(bool visited);
  bool GetVisited() const { return m_visited != 0; }
  // -1 underline while hovered, 1 always, 0 never.
  void SetUnderline(int mode);
  int GetUnderline() const { return m_underline; }
  void SetAutoSize(bool on);
  bool GetAutoSize() const { return m_autoSize != 0; }

  // Attaching: URL and text fill each other, fonts made, size fitted, tip added.
  void PreSubclassWindow();
  // The colour the text is drawn in now.
  COLORREF TextColour() const;
  bool IsHovering() const { return m_hovering != 0; }
  bool IsUnderlined() const { return font().underline(); }
  void OnMouseMove();
  // Hover timer: the pointer (client coordinates) outside ends the hover.
  void OnHoverTimer(QPoint pointer);
  // Opens the URL; returns the result code (> 32 success) and shows the error otherwise.
  int OnClicked();
  // The message for an open that failed with result code.
  static QString ErrorText(int result);
  // The opener (tests replace it); it is only ever given http and https URLs.
  void SetOpener(std::function<bool(const QUrl&)> opener) { m_opener = std::move(opener); }
  static constexpr int kHoverTimerId = 100;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  int OpenUrl();
  void ApplyColour();
  void FitSize();

  COLORREF m_linkColour = 0xEE0000;
  COLORREF m_visitedColour = 0xEE0000;
  COLORREF m_hoverColour = 0x0000FF;
  int32_t m_hovering = 0;
  int32_t m_visited = 0;
  int32_t m_underline = -1;
  int32_t m_autoSize = 1;
  QString m_url;
  QFont m_underlineFont;
  QFont m_normalFont;
  bool m_attached = false;
  QTimer m_hoverTimer;
  std::function<bool(const QUrl&)> m_opener;
};
