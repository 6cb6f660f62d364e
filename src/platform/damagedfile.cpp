/*
 * Applies the damaged-file policy. A process that only reads the root just warns the user.
 * Otherwise the file is renamed aside through KeepAside, the store's optional startAfresh callback
 * runs, and the user is warned and the outcome logged. An empty return means the store must not
 * open.
 */
#include "platform/damagedfile.h"

#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/rootlock.h"
#include "platform/services.h"

namespace zv {

void LeaveDamagedFile(const std::string& what) {
  Notifier().Notify(PI_WARNING, what + Utf8ToGbk(" 已损坏；只读使用，文件留在原处未改动。"));
}

std::string SetDamagedFileAside(const std::string& path, const std::string& what,
                                const std::function<bool()>& startAfresh) {
  if (ReadsRootOnly()) {
    LeaveDamagedFile(what);
    return {};
  }
  const std::string kept = KeepAside(path);
  if (kept.empty()) {
    Notifier().Notify(PI_ERROR, what + Utf8ToGbk(" 已损坏，且无法另存，未打开。"));
    WriteLog(what + " is damaged and could not be kept aside: not opened");
    return kept;
  }
  // Told only once it is known whether the store has its new file.
  const bool fresh = !startAfresh || startAfresh();
  const std::string head = what + Utf8ToGbk(" 已损坏，已另存为 ") + kept;
  if (!startAfresh) Notifier().Notify(PI_WARNING, head + Utf8ToGbk("。"));
  else if (fresh) Notifier().Notify(PI_WARNING, head + Utf8ToGbk("，并新建了空文件。"));
  else Notifier().Notify(PI_ERROR, head + Utf8ToGbk("，但无法新建空文件，未打开。"));
  WriteLog(what + " is damaged, kept aside as " + kept + (fresh ? "" : "; no new file could be made: not opened"));
  return fresh ? kept : std::string();
}

}  // namespace zv
