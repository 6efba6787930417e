#pragma once
// What the window asks the operator outside its own dialogs: confirmations, messages, file names,
// and documents handed to the desktop. Message boxes in the program, scripted answers in tests.

#include <QString>

class QWidget;

namespace trelmo {

enum class Answer { Yes, No, Cancel };

class OperatorDialogs {
  public:
    virtual ~OperatorDialogs() = default;
    // A warning with the buttons Yes, No and Cancel.
    virtual Answer Ask(QWidget* parent, const QString& text) = 0;
    virtual void Tell(QWidget* parent, const QString& text) = 0;
    // A warning that does not wait for the operator: the program goes on serving meanwhile.
    virtual void Warn(QWidget* parent, const QString& text) = 0;
    // A file to read or to write, chosen with `filter` ("*.cfg"); empty when the operator gave up.
    virtual QString Open_File_Name(QWidget* parent, const QString& filter) = 0;
    virtual QString Save_File_Name(QWidget* parent, const QString& filter) = 0;
    // Opens a document with the desktop's viewer for its kind; false when none took it.
    virtual bool Open_Document(const QString& path) = 0;
};

class QtOperatorDialogs final : public OperatorDialogs {
  public:
    Answer Ask(QWidget* parent, const QString& text) override;
    void Tell(QWidget* parent, const QString& text) override;
    void Warn(QWidget* parent, const QString& text) override;
    QString Open_File_Name(QWidget* parent, const QString& filter) override;
    QString Save_File_Name(QWidget* parent, const QString& filter) override;
    bool Open_Document(const QString& path) override;
};

}  // namespace trelmo
