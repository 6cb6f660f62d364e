#pragma once
// The common end of the chart renders: the texts a draw wrote (--labels), or the picture.
#include <QImage>
#include <QString>
#include <iostream>
#include <string>
#include <vector>

namespace zvtool {

// The render's exit code: 0, or 1 when the picture cannot be written.
inline int FinishRender(const char* name, const QImage& image, const std::vector<std::string>& texts, bool labels,
                        const std::string& out) {
  if (labels) {
    for (const std::string& t : texts) std::cout << t << "\n";
    return 0;
  }
  if (!image.save(QString::fromStdString(out), "PNG")) {
    std::cerr << "zorvan-tool render " << name << ": cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace zvtool
