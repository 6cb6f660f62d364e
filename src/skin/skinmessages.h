#pragma once
// What the skin tells the window it skins, as Qt events sent to that window: a command id of
// a bar button (the host runs it as a menu command). Header only: the host includes it without
// linking the skin.
#include <QEvent>

inline constexpr QEvent::Type kSkinCommandEvent = static_cast<QEvent::Type>(QEvent::User + 0x111);

class SkinCommandEvent : public QEvent {
 public:
  explicit SkinCommandEvent(int id) : QEvent(kSkinCommandEvent), m_id(id) {}
  int Id() const { return m_id; }

 private:
  int m_id;
};
