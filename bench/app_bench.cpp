// The terminal's start: from the application object to the login dialog over empty stores, and
// from the login button to a board filled from the initial package of 5,000 stocks served by
// zorvan-testserver on loopback. Own executable: it needs a QApplication (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "app/logindlg.h"
#include "app/mainframe.h"
#include "app/plimoapp.h"
#include "app/selserver.h"
#include "datastore/document/plimodoc.h"
#include "net/qt/qtsockettransport.h"
#include "platform/services.h"
#include "quoteboard/reportview.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

// Absolute path of the command-line tool, built from the compile-time binary directory; MakeRoot
// runs it to write each root's configuration.
const std::string kTool = ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool";

// Lazily builds one QApplication per process: the static lambda runs only on the first call, so
// both benchmarks share it. argc and argv are static because Qt requires them to stay valid for
// the application's lifetime.
void App() {
  static int argc = 1;
  static char name[] = "zorvan_app_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Runs before the QApplication constructor, which chooses the platform; a platform already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zv::SetupTimeZone();
    auto* a = new QApplication(argc, argv);
    // Installed after the application object exists.
    zv::net::InstallQtSocketTransport();
    return a;
  }();
  (void)app;
}

// A data root with the cipher plug-in and a client configuration, nothing else.
std::unique_ptr<zvtest::TempRoot> MakeRoot(const std::string& configArgs) {
  // Returned as a unique_ptr so callers can delete the root at a chosen moment, outside the timed
  // part.
  auto root = std::make_unique<zvtest::TempRoot>();
  std::filesystem::create_directories(root->file("plugin"));
  std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libEncrypt.so", root->file("plugin/libEncrypt.so"));
  // The tool's stderr is merged into stdout.
  zvtest::RunCommand(kTool + " --root " + root->path() + " config write " + configArgs + " 2>&1");
  return root;
}

void BM_StartToLoginDialog(benchmark::State& state) {
  App();
  for (auto _ : state) {
    state.PauseTiming();
    // Built while the timer is paused, so only application start is measured.
    auto root = MakeRoot("tname=Zorvan server=http://127.0.0.1:1/x bakserver=http://127.0.0.1:1/y");
    state.ResumeTiming();
    {
      // Scoped so the application is destroyed at the closing brace; the timer is paused just
      // before, so that teardown is not measured.
      CPlimoApp plimo;
      // Fails unless InitInstance succeeds and the login dialog is actually visible.
      if (!plimo.InitInstance() || !plimo.MainFrame()->LoginDlg()->isVisible()) {
        state.SkipWithError("the login dialog did not open");
        return;
      }
      state.PauseTiming();
    }
    // The root is removed only after the application is gone, and outside the timed part.
    root.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToLoginDialog)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoginToFilledBoard(benchmark::State& state) {
  App();
  // The web port is passed as 0 and read back through WebPort() below.
  zvtest::TestServer server({"--web-port", "0", "--account", "demo:demo", "--stocks", "5000", "--tick-ms", "0"});
  if (!server.Running()) {
    state.SkipWithError("zorvan-testserver did not start");
    return;
  }
  // The command carries Port(), while base uses WebPort(): these are two different ports of the
  // same server.
  server.Command("web servers bench#127.0.0.1#" + std::to_string(server.Port()) + ";");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
  // Holds the count from the last iteration; it is reported once after the loop.
  int64_t stocks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto root = MakeRoot("server=" + base + " infoserver=" + base);
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->Create()) {
      state.SkipWithError("frame not created");
      return;
    }
    frame->ShowLoginDlg();
    CLoginDlg* dlg = frame->LoginDlg();
    // The list and the automatic server selection settle before the clock runs.
    if (!zvtest::WaitFor([&] { return dlg->ListLoaded() && dlg->ServerSelection() && !dlg->ServerSelection()->Measuring(); })) {
      state.SkipWithError("no server list");
      return;
    }
    // These credentials match the --account demo:demo passed to the server.
    dlg->m_user->setText("demo");
    dlg->m_password->setText("demo");
    state.ResumeTiming();
    // The clock runs from the login click until the board is filled.
    dlg->OnLogin();
    CPlimoDoc& doc = frame->Stores().Doc();
    // The board must exist, at least one initial package must have arrived, and the board must
    // show at least as many rows as the document holds KIND_SH_A stocks. The separate > 0 check
    // stops an empty table from passing through 0 >= 0.
    const bool filled = zvtest::WaitFor([&] {
      CPlimoReportView* board = frame->Board();
      return board && frame->Session()->Counters().initPackages > 0 &&
             board->GetPageRowCount() >= doc.m_stockData.GetStockCount(KIND_SH_A) &&
             board->GetPageRowCount() > 0;
    });
    // Paused before the check, so neither the error path nor the teardown is timed.
    state.PauseTiming();
    if (!filled) {
      state.SkipWithError("the board did not fill");
      return;
    }
    stocks = frame->Session()->Counters().stocksReceived;
    // The frame goes before its root, in the same order as in the first benchmark.
    frame.reset();
    root.reset();
    state.ResumeTiming();
  }
  state.counters["stocks"] = static_cast<double>(stocks);
}
BENCHMARK(BM_LoginToFilledBoard)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
