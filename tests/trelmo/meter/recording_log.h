#pragma once
// An exchange log that keeps its lines for inspection.

#include <string>
#include <vector>

#include "trelmo/meter/exchange_log.h"

namespace trelmo {

class RecordingLog : public ExchangeLog {
  public:
    void Write_Log_Line(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

}  // namespace trelmo
