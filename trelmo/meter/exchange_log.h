#pragma once
// Where the protocol layer writes its fault messages: the polling thread's exchange log when
// exchange logging is on.

#include <string>

namespace trelmo {

class ExchangeLog {
  public:
    virtual ~ExchangeLog() = default;
    // One UTF-8 line without a time stamp.
    virtual void Write_Log_Line(const std::string& line) = 0;
};

}  // namespace trelmo
