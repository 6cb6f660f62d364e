#pragma once
// An IPv4 address typed in four fields of 0..255 with the dots between them, as the address
// controls of other desktops do. The skin recognises it by the property kIpAddressProperty and
// gives it the flat border of its edits.
#include <QFrame>
#include <array>
#include <cstdint>

class QLineEdit;

class CIPAddressCtrl : public QFrame {
  Q_OBJECT

 public:
  static constexpr const char* kIpAddressProperty = "skinIpAddress";

  explicit CIPAddressCtrl(QWidget* parent = nullptr);
  // Fields in order, most significant first: 0x7F000001 is 127.0.0.1.
  void SetAddress(uint32_t address);
  // The number of fields that are not blank; blank fields count as 0 in `address`.
  int GetAddress(uint32_t& address) const;
  void ClearAddress();
  bool IsBlank() const;
  QLineEdit* Field(int i) const { return m_fields[static_cast<size_t>(i)]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int IndexOf(const QObject* field) const;
  void FocusField(int i, bool atEnd);

  std::array<QLineEdit*, 4> m_fields{};
};
