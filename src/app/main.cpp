// The terminal.
#include <QApplication>
#include <QFontDatabase>

#include "app/plimoapp.h"
#include "app/qtservices.h"
#include "webview/webhostapi.h"
#include "net/qt/qtsockettransport.h"
#include "platform/services.h"

// Process-wide services go in first (time zone, web engine, translator, socket transport, prompt,
// dialog placement), and are cleared again only after the application object's scope closes.
int main(int argc, char** argv) {
  zv::SetupTimeZone();
  PrepareWebEngine();
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zorvan"));
  app.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
  app.setWindowIcon(ZorvanIcon());
  const std::unique_ptr<QTranslator> qtTexts = LoadQtTranslations();
  if (qtTexts) app.installTranslator(qtTexts.get());
  zv::net::InstallQtSocketTransport();
  CQtPrompt prompt;
  zv::SetPrompt(&prompt);
  CDialogPlacement placement;
  app.installEventFilter(&placement);
  CKeychainVault vault;
  int rc = 0;
  {
    // The inner block destroys the application object before the prompt and transport factory it
    // may still use are cleared.
    CPlimoApp plimo(&vault);
    plimo.CatchTerminationSignals();
    if (plimo.InitInstance()) rc = app.exec();
  }
  zv::SetPrompt(nullptr);
  zv::net::SetDefaultTransportFactory(nullptr);
  return rc;
}
