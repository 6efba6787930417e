#pragma once
// Messages as modal message boxes over the active window.

#include "hourview/ui/message_sink.h"

namespace hourview {

class MessageBoxes : public MessageSink {
  public:
    void Show(const QString& text) override;
};

}  // namespace hourview
