#pragma once
// What a core call has to tell the user. Cores never prompt or notify in the middle of their
// work: they return these (or a status the caller turns into one) and the GUI or a tool shows
// them with ShowNotices. Questions come in as a Confirm the caller hands over.
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace zv {

struct Notice {
  enum Via { Box, Note };  // an OK box (IPrompt), or a word without a box (INotifier)
  int icon = PI_NONE;      // PromptIcon
  std::string text;        // GBK
  std::string caption;     // GBK; empty: the program's title
  Via via = Box;
  bool operator==(const Notice&) const = default;
};

class Notices {
 public:
  void Add(int icon, std::string text, std::string caption = {}) {
    m_items.push_back({icon, std::move(text), std::move(caption), Notice::Box});
  }
  void Note(int icon, std::string text) { m_items.push_back({icon, std::move(text), {}, Notice::Note}); }
  void Append(const Notices& other) { m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end()); }
  bool empty() const { return m_items.empty(); }
  size_t size() const { return m_items.size(); }
  const Notice& operator[](size_t i) const { return m_items[i]; }
  std::vector<Notice>::const_iterator begin() const { return m_items.begin(); }
  std::vector<Notice>::const_iterator end() const { return m_items.end(); }
  // The notices so far, leaving none behind.
  Notices Take() {
    Notices out;
    out.m_items.swap(m_items);
    return out;
  }

 private:
  std::vector<Notice> m_items;
};

// A yes/no question (GBK) a core needs answered before it goes on; true means yes. An empty
// Confirm answers no, as a headless run does.
using Confirm = std::function<bool(const std::string& question, const std::string& caption)>;
inline bool Ask(const Confirm& confirm, const std::string& question, const std::string& caption = {}) {
  return confirm && confirm(question, caption);
}

// For the GUI and tools only: a notice through the installed prompt or notifier.
inline void ShowNotice(const Notice& n) {
  if (n.via == Notice::Note) Notifier().Notify(n.icon, n.text);
  else Prompt().Ask(n.text, n.caption, PB_OK, n.icon);
}
inline void ShowNotices(const Notices& notices) {
  for (const Notice& n : notices) ShowNotice(n);
}
// For the GUI and tools only: a Confirm that asks through the installed prompt.
inline Confirm PromptConfirm(int buttons = PB_YESNO) {
  return [buttons](const std::string& question, const std::string& caption) {
    const int a = Prompt().Ask(question, caption, buttons, PI_QUESTION);
    return a == PA_YES || a == PA_OK;
  };
}

}  // namespace zv
