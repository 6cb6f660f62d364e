#pragma once
// The frame's side of the sector, watch-list and code-table dialogs: commands ID_SECTOR_MANAGE (板块管理)
// and ID_WATCH_TYPES (自选管理), the chart's 所属板块, and the services those dialogs ask of the frame
// (open charts, the board's window, the chart's cross cursor).
#include <QDialog>
#include <functional>
#include <string>

class CBoardState;
class IFrameServices;
class CPlimoDoc;
class QTabWidget;
struct SectorDialogServices;

class CFrameSectorHost {
 public:
  CFrameSectorHost(IFrameServices& frame, CBoardState& boardState);
  ~CFrameSectorHost();
  CFrameSectorHost(const CFrameSectorHost&) = delete;
  CFrameSectorHost& operator=(const CFrameSectorHost&) = delete;

  bool CanOpen() const;
  void OnSectorManage();
  void OnWatchTypes();
  void ShowBelongingSectors(const std::string& code, int kind);
  // The data-management sheet's sixth page, 代码对照.
  void AddCodeTablePage(QTabWidget* tabs, CPlimoDoc& doc);

  // The dialogs' modal runs; tests answer through it. Default: exec.
  std::function<int(QDialog&)> runModal;

 private:
  int Run(QDialog& dlg);
  // What the code-table page and the belonging-sectors dialog ask of the frame.
  SectorDialogServices DialogServices();
  IFrameServices& m_frame;
  CBoardState& m_boardState;
};
