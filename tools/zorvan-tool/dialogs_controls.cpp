// Dialogs of the reusable controls for "render dialog".
#include "controls/board/newcondblockdlg.h"
#include "datastore/plimodoc.h"
#include "render_dialog.h"

namespace {

ZORVAN_RENDER_DIALOG("new-condition-list", "新建条件股: the name of a new condition-result list",
                     [](zvtool::DialogFixture& fx) {
                       auto& doc = fx.Make<CPlimoDoc>();
                       return std::unique_ptr<QWidget>(new CNewCondBlockDlg(&doc));
                     });

}  // namespace
