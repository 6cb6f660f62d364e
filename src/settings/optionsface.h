#pragma once
// The appearance page of the options sheet (dialog 320, "外观设置"): colour items, preset
// schemes with the user's own kept aside, the two fonts and a preview drawn from the copies.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>
#include <functional>

#include "datastore/document/optionvalues.h"

class CPlimoDoc;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPainter;
class QPushButton;

class CSYSFACE : public QWidget {
 public:
  explicit CSYSFACE(CPlimoDoc* doc, QWidget* parent = nullptr);

  void OnSelchangeScheme(int s);
  void OnSelchangeItem();
  void OnSetColor();
  void OnSetFont();
  // The preview as the page lays it out, into rc (the group box less its top 8 pixels).
  void DrawPreview(QPainter& p, const QRect& rc) const;

  const FaceValues& Values() const { return m_schemes.Values(); }
  FaceValues& Values() { return m_schemes.Values(); }
  int Scheme() const { return m_schemes.Scheme(); }

  // The system dialogs; tests answer them. False = cancelled.
  std::function<bool(QColor& colour)> runColorDialog;
  std::function<bool(QFont& font)> runFontDialog;

  QRect m_rcPreview;
  LogFontRecord m_headerFont;
  QComboBox* m_schemeCombo;
  QListWidget* m_itemList;
  QPushButton* m_colorButton;
  QPushButton* m_fontButton;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void RedrawPreview();

  CPlimoDoc* m_pDoc;
  CFaceSchemes m_schemes;
  QGroupBox* m_previewBox;
};

// A settings font record from a Qt font (face in GBK, pixel height negative as the dialogs
// write it).
LogFontRecord LogFontFromQFont(const QFont& f, const LogFontRecord& base);
