#pragma once
// A prompt installed for the scope of a test: answers from a queue (OK, or Yes to a yes/no
// question, once the queue is empty) and keeps every text asked, in UTF-8.
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/services.h"

namespace zvtest {

struct ScriptedPrompt : zv::IPrompt {
  ScriptedPrompt() { zv::SetPrompt(this); }
  ~ScriptedPrompt() override { zv::SetPrompt(nullptr); }
  ScriptedPrompt(const ScriptedPrompt&) = delete;
  ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    asked.push_back(zv::GbkToUtf8(text));
    if (!answers.empty()) {
      const int a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    return buttons == zv::PB_YESNO ? zv::PA_YES : zv::PA_OK;
  }
  std::vector<std::string> asked;
  std::vector<int> answers;
};

}  // namespace zvtest
