#pragma once
// The exchange log of a thread while exchange logging is off: lines go nowhere and no file is made.

#include <string>

#include "trelmo/meter/exchange_log.h"

namespace trelmo {

class NullExchangeLog final : public ExchangeLog {
  public:
    void Write_Log_Line(const std::string&) override {}
};

}  // namespace trelmo
