/*
 * Handles a notice in three phases: Prepare on the calling thread, Fetch on a new worker thread,
 * then Apply and done back on context's thread once the worker finishes.
 */
#include "net/qt/datanoticetask.h"

#include <QPointer>
#include <QThread>
#include <memory>

void HandleDataNoticeAsync(QObject* context, CDataNoticeHandler& handler, const DataFileNotice& notice,
                           std::function<void(const std::vector<CDataNoticeHandler::Job>&)> done) {
  auto jobs = std::make_shared<std::vector<CDataNoticeHandler::Job>>(handler.Prepare(notice));
  // With no jobs, done runs at once on the calling thread.
  if (jobs->empty()) {
    if (done) done(*jobs);
    return;
  }
  CDataNoticeHandler* h = &handler;
  QThread* worker = QThread::create([jobs, h] {
    for (auto& j : *jobs) h->Fetch(j);
  });
  QPointer<QObject> guard(context);
  QObject::connect(worker, &QThread::finished, context, [jobs, h, guard, done] {
    // A destroyed context skips both Apply and done.
    if (!guard) return;
    for (auto& j : *jobs) h->Apply(j);
    if (done) done(*jobs);
  });
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}
