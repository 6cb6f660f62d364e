#pragma once
// RT_DATA_NOTICE in the terminal: the files are fetched on a worker thread and applied on the
// thread of context (the GUI thread, which owns the stores), so the GUI never waits on the
// network. done, when given, gets the jobs after they were applied. The handler must outlive
// the task (the frame owns both).
#include <QObject>
#include <functional>
#include <vector>

#include "net/datanotice.h"

void HandleDataNoticeAsync(QObject* context, CDataNoticeHandler& handler, const DataFileNotice& notice,
                           std::function<void(const std::vector<CDataNoticeHandler::Job>&)> done = {});
