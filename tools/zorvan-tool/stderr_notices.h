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
  StderrNotices() : m_previous(&zv::Notifier()) { zv::SetNotifier(this); }
  // The notifier before it comes back: a command's own sits within the one of a reading use.
  ~StderrNotices() override { zv::SetNotifier(m_previous); }
  StderrNotices(const StderrNotices&) = delete;
  StderrNotices& operator=(const StderrNotices&) = delete;
  void Notify(int, const std::string& text) override { Print(text); }
  static void Print(const std::string& gbk) { std::cerr << "zorvan-tool: " << zv::GbkToUtf8(gbk) << "\n"; }
  static std::function<void(const zv::Notice&)> Teller() {
    return [](const zv::Notice& n) { Print(n.text); };
  }

 private:
  zv::INotifier* m_previous;
};

}  // namespace zvtool
