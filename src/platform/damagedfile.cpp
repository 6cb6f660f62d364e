#include "platform/damagedfile.h"

#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace zv {

std::string SetDamagedFileAside(const std::string& path, const std::string& what) {
  const std::string kept = KeepAside(path);
  std::string text;
  if (kept.empty())
    text = what + Utf8ToGbk(" 已损坏，且无法另存，未打开。");
  else
    text = what + Utf8ToGbk(" 已损坏，已另存为 ") + kept + Utf8ToGbk("，并新建了空文件。");
  Notifier().Notify(kept.empty() ? PI_ERROR : PI_WARNING, text);
  WriteLog(kept.empty() ? what + " is damaged and could not be kept aside: not opened"
                        : what + " is damaged, kept aside as " + kept);
  return kept;
}

}  // namespace zv
