#pragma once
// The operator's messages, kept instead of shown.

#include <vector>

#include "hourview/ui/message_sink.h"

namespace hourview_test {

class RecordedMessages : public hourview::MessageSink {
  public:
    void Show(const QString& text) override { shown.push_back(text); }
    std::vector<QString> shown;
};

}  // namespace hourview_test
