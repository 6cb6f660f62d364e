#include "app/skinhost.h"

#include <QObject>
#include <QWidget>

#include "app/skin.h"
#include "platform/commandids.h"
#include "skin/skinmessages.h"

namespace {

class CSkinCommandHost : public QObject {
 public:
  CSkinCommandHost(QWidget* frame, std::function<void(int)> run) : QObject(frame), m_run(std::move(run)) {}

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != kSkinCommandEvent) return false;
    m_run(static_cast<SkinCommandEvent*>(e)->Id());
    return true;
  }

 private:
  std::function<void(int)> m_run;
};

}  // namespace

void InstallSkinCommandHost(QWidget* frame, std::function<void(int)> runCommand) {
  frame->installEventFilter(new CSkinCommandHost(frame, std::move(runCommand)));
}

CSkinBarStates::CSkinBarStates(QWidget* frame, std::vector<int32_t> ids, std::function<bool(int)> enabled)
    : QObject(frame), m_frame(frame), m_ids(std::move(ids)), m_enabled(std::move(enabled)), m_states(m_ids.size(), -1) {
  connect(&m_timer, &QTimer::timeout, this, &CSkinBarStates::Update);
  if (!m_ids.empty()) m_timer.start(500);
}

void CSkinBarStates::Update() {
  bool changed = false;
  for (size_t i = 0; i < m_ids.size(); ++i) {
    const int id = m_ids[i] == -1 ? ID_BTN_WATCH_ALL + static_cast<int>(i) : m_ids[i];
    const int on = m_enabled(id) ? 1 : 0;
    if (on == m_states[i]) continue;
    m_states[i] = on;
    SkinEnableSubBar(static_cast<int>(i), on);
    changed = true;
  }
  if (changed) m_frame->update();  // the skin paints the bar with the frame
}
