/*
 * Test double for the platform's prompt and notifier services. It registers itself for both when
 * constructed and clears both when destroyed, so its lifetime decides when they are set. It
 * records every question text, and every notification text with its icon, for later checks.
 */
#pragma once
// Scripted user-interface services for the data-store tests: answers and records questions,
// records notifications.
#include <string>
#include <vector>

#include "platform/services.h"

namespace zvtest {

class PromptRecorder : public zv::IPrompt, public zv::INotifier {
 public:
  PromptRecorder() {
    zv::SetPrompt(this);
    zv::SetNotifier(this);
  }
  ~PromptRecorder() override {
    zv::SetPrompt(nullptr);
    zv::SetNotifier(nullptr);
  }
  // Yes/no questions get the answer picked by answerYes. Every other button set gets OK. The title
  // and the last argument are ignored.
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    asked.push_back(text);
    if (buttons == zv::PB_YESNO) return answerYes ? zv::PA_YES : zv::PA_NO;
    return zv::PA_OK;
  }
  void Notify(int icon, const std::string& text) override {
    notified.push_back(text);
    notifiedIcons.push_back(icon);
  }

  bool answerYes = false;
  std::vector<std::string> asked;
  std::vector<std::string> notified;
  std::vector<int> notifiedIcons;
};

}  // namespace zvtest
