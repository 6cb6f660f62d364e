#pragma once
// A popup menu drawn by the program: an image column at the left, captions beside it, a sunken
// frame on the highlighted item and etched separators (command id 2048).
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QStringList>
#include <vector>

class COwnerDrawMenu : public QMenu {
  Q_OBJECT

 public:
  static constexpr int kSeparatorId = 2048;

  explicit COwnerDrawMenu(QWidget* parent = nullptr);
  ~COwnerDrawMenu() override;

  // The item images: cx wide, as high as the item height was; items become itemHeight high.
  void SetItemImages(int cx, int itemHeight, const std::vector<QImage>& images = {});
  bool SetSecondImages(int cx, int cy);
  void AppendItem(int id, const QString& caption);
  // Reported item size.
  QSize MeasureItem(int id) const;
  // Draws one item into R; drawEntire also draws its image.
  void DrawItem(QPainter& p, const QRect& r, int id, bool selected, bool drawEntire) const;
  int ImageIndexOf(int id) const;
  int TextIndent() const { return m_textIndent; }
  QAction* ActionOf(int id) const;

 signals:
  void command(int id);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  struct Item {
    QString caption;
    int image = 0;
  };
  int m_itemWidth = 70;
  int m_itemHeight = 20;
  int m_textIndent = 0;
  int m_imageHeight = 0;
  int m_secondImageSize = 0;
  std::vector<QImage> m_images;
  int m_imageWidth = 0;
  QStringList m_captions;
  QHash<int, Item> m_items;
  int m_itemCount = 0;
  std::vector<int> m_order;  // ids in appended order
};
