#include "app/skinhost.h"

#include <QObject>
#include <QWidget>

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
