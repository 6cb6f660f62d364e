#pragma once
// "历史分时走势": the minute chart of one past day of a stock (price line and volume sticks
// from 09:30 to 15:00), a box with the day's figures and a scrollable list of the minutes.
// The chart view hands it the day bar, the previous close and the capital; the minutes come
// later from the quote server through the main frame. The main frame keeps one for the run.
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "net/quotesession.h"

class QScrollBar;

// x of a minute within a chart `width` pixels wide that starts at 09:30 of the day of
// `dayTime`; the lunch break takes no room (11:30:59 and 13:00:00 fall on one pixel).
int HisMinuteX(int32_t time, int32_t dayTime, int width);
// The info box's value texts (UTF-8): open, close, high, low, volume, amount, change,
// amplitude (empty without a previous close), turnover and tradable capital lines.
std::vector<std::string> HisMinuteInfoTexts(const KlineRecord& day, float prevClose, float capital);

class CHisMinuteDlg : public QWidget {
 public:
  explicit CHisMinuteDlg(QWidget* parent = nullptr);
  ~CHisMinuteDlg() override;

  void SetDayBar(const KlineRecord* bar);
  void SetPrevClose(float v) { m_fPrevClose = v; }
  void SetCapital(float v) { m_fCapital = v; }
  void FreeData();
  void SetData(std::unique_ptr<HisMinuteData> data);
  const HisMinuteData* Data() const { return m_pData.get(); }
  const KlineRecord& DayBar() const { return m_dayBar; }
  float PrevClose() const { return m_fPrevClose; }
  float Capital() const { return m_fCapital; }
  int FirstRow() const { return m_nFirstRow; }
  int InfoWidth() const { return m_nInfoWidth; }
  // What the window shows, with the cursor readouts for a mouse point in client coordinates.
  QImage Render(QPoint mouse);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void DrawChart(QPainter& p, QPoint mouse);
  void UpdateScrollRange();
  void ScrollBy(int steps);
  bool NearSplitter(int x) const;

  std::unique_ptr<HisMinuteData> m_pData;
  QScrollBar* m_scroll;
  int m_nInfoWidth = 180;
  bool m_placed = false;  // centred over its parent on its first showing
  bool m_bSplitterDrag = false;
  int m_nFirstRow = 0;
  int m_nRowStep = 10;
  int m_nPageRows = 0;
  KlineRecord m_dayBar{};
  float m_fPrevClose = 0;
  float m_fCapital = 0;
  QPoint m_mouse{-1, -1};
};
