#pragma once
// What the data-management pages share: the exchange list, the progress bar the work reports
// to (and that stops it), the stock-code field that hands typed keys to the keyboard wizard.
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QString>
#include <atomic>
#include <ctime>
#include <functional>
#include <string>

#include "platform/services.h"

class CRealTimeData;
class IKeyboardWizard;

namespace zvmaint {

QString Ui(const char* utf8);

// Two items, Shanghai and Shenzhen, each ticked (flag 1) or not; a click toggles one.
class CExchangeList : public QListWidget {
 public:
  CExchangeList(const char* shText, const char* szText, QWidget* parent = nullptr);
  bool Chosen(int i) const { return m_flags[i] != 0; }
  // The click handling of the page: toggles the current item.
  void ToggleItem(int i);

 private:
  int m_flags[2] = {1, 1};
  QString m_texts[2];
};

// The page's progress bar as the work's progress; Step keeps the window answering.
class CPageProgress : public zv::IProgress {
 public:
  explicit CPageProgress(QProgressBar* bar) : m_bar(bar) {}
  void Begin(const std::string& title, int total) override;
  void Step(int position, const std::string& text) override;
  bool Cancelled() override { return m_cancel.load(); }
  void End() override;
  void Cancel() { m_cancel = true; }
  void Reset() { m_cancel = false; }

 private:
  QProgressBar* m_bar;
  std::atomic<bool> m_cancel{false};
  qint64 m_lastPump = 0;
};

// The stock-code field: a typed digit or letter opens the keyboard wizard (when the page was
// given one) instead of going into the field; the chosen stock's kind is remembered.
class CStockCodeEdit : public QLineEdit {
 public:
  explicit CStockCodeEdit(CRealTimeData* table, IKeyboardWizard* wizard = nullptr, QWidget* parent = nullptr);
  int Kind() const { return m_kind; }
  void SetKind(int kind) { m_kind = kind; }
  // The kind for the text: the remembered one when it holds the code, else the first kind
  // that does (a code pasted or typed without the wizard).
  int KindForText();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CRealTimeData* m_table;
  IKeyboardWizard* m_wizard;
  int m_kind = -1;
};

std::time_t ToTime(const QDateTime& t);

// The pages' time-range fields: 1999-01-01 to now, shown as dates, disabled until the page's
// range option is chosen.
void MakeDateRange(QDateTimeEdit*& from, QDateTimeEdit*& to);

// One click of a page's start button: starts the work, or during a run stops it (the work
// checks the progress between stocks).
void RunPageWork(bool& running, CPageProgress& progress, QProgressBar* bar, const std::function<void()>& work);

}  // namespace zvmaint
