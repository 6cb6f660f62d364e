#pragma once
// The main frame as the quote board sees it: charts, base information, the quote session's
// subscriptions and the condition-list name dialog.
#include "quoteboard/reportview.h"

class IFrameServices;

class CFrameReportHost : public IReportHost {
 public:
  explicit CFrameReportHost(IFrameServices& frame) : m_frame(frame) {}
  void ShowStockChart(const std::string& code, int lParam) override;
  // Short codes 91..99 and 991 reach the active view only when it is a technical-analysis view.
  void ChartCommand(int command) override;
  void ShowBaseInfo() override;
  void SendSelfStocks(const std::vector<StockCodeEntry>& entries) override;
  void SendCloudStock(const std::string& code, int kind, int add) override;
  bool AskConditionName(std::string& gbkName) override;
  // Dialog 231 over the record; on OK its definition and line name are in the record and the
  // column is computed into the stocks' slot of record.id.
  bool RunFormulaColumnDialog(CustomColumnRecord& record, bool existing) override;
  void RecalcFormulaColumn(const CustomColumnRecord& record) override;
  bool RunKeyboardWizard(char first, bool letter, std::string& chosen, int& stockKind) override;
  bool WizardReturnsToBoard() override;
  IKeyboardWizard* DialogWizard() override;

 private:
  IFrameServices& m_frame;
};
