#pragma once
// Messages for the operator; message boxes in the program, a record in tests.

#include <QString>

namespace hourview {

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void Show(const QString& text) = 0;
};

}  // namespace hourview
