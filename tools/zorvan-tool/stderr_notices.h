#pragma once
// What the stores tell the user goes to standard error while a command runs: the K-line set's
// messages (a repair, a refused file) through its teller, a damaged file kept aside through the
// notifier.
#include <functional>
#include <iostream>
#include <string>

#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"

namespace zvtool {

class StderrNotices : public zv::INotifier {
 public:
  StderrNotices() { zv::SetNotifier(this); }
  ~StderrNotices() override { zv::SetNotifier(nullptr); }
  StderrNotices(const StderrNotices&) = delete;
  StderrNotices& operator=(const StderrNotices&) = delete;
  void Notify(int, const std::string& text) override { Print(text); }
  static void Print(const std::string& gbk) { std::cerr << "zorvan-tool: " << zv::GbkToUtf8(gbk) << "\n"; }
  static std::function<void(const zv::Notice&)> Teller() {
    return [](const zv::Notice& n) { Print(n.text); };
  }
};

}  // namespace zvtool
