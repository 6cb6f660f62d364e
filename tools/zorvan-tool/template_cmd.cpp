// "zorvan-tool template export|import FILE": the indicator templates of the data root's
// "plugin/Skin.ini" to and from an "*.mt" file.
#include <iostream>

#include "command.h"
#include "formula/indicatortemplates.h"

namespace {

int Template(const zvtool::Args& args) {
  const char* usage = "template export FILE | template import FILE";
  // Exactly two arguments: the verb and the file.
  if (args.size() != 2) return zvtool::Usage(usage);
  if (args[0] == "export") {
    // Any export status other than Ok is reported as a failure to write FILE.
    if (ExportTemplateFile(args[1]) != TemplateFileStatus::Ok) {
      std::cerr << "zorvan-tool template: cannot write " << args[1] << "\n";
      return 1;
    }
    return 0;
  }
  if (args[0] == "import") {
    // Short means the file is under kTemplateFileSize bytes and nothing was imported; Unwritable
    // names the settings path, not FILE. Every other status is reported as a read failure.
    switch (ImportTemplateFile(args[1])) {
      case TemplateFileStatus::Ok: return 0;
      case TemplateFileStatus::Short:
        std::cerr << "zorvan-tool template: " << args[1] << " is shorter than " << kTemplateFileSize
                  << " bytes; nothing imported\n";
        return 1;
      case TemplateFileStatus::Unwritable:
        std::cerr << "zorvan-tool template: cannot write " << TemplateSettingsPath() << "\n";
        return 1;
      default:
        std::cerr << "zorvan-tool template: cannot read " << args[1] << "\n";
        return 1;
    }
  }
  return zvtool::Usage(usage);
}
ZORVAN_TOOL_COMMAND("template", "template export FILE | template import FILE (indicator templates, *.mt)",
                    Template);

}  // namespace
