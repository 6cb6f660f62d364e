#pragma once
// A keyboard wizard that answers from a function: tests hand it to the dialogs they build.
#include <functional>
#include <string>

#include "datastore/quotes/hooks.h"

namespace zvtest {

struct FakeKeyboardWizard : IKeyboardWizard {
  std::function<bool(char first, bool letter, std::string& code, int& kind)> choose;
  FakeKeyboardWizard() = default;
  explicit FakeKeyboardWizard(decltype(choose) fn) : choose(std::move(fn)) {}
  bool ChooseStock(char first, bool letter, std::string& code, int& kind) override {
    return choose && choose(first, letter, code, kind);
  }
};

}  // namespace zvtest
