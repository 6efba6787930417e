/*
 * Asks and tells the operator through Qt's stock dialogs, keeping no state between calls.
 * Questions, messages and file choosers hold the caller until they are closed, while Qt goes on
 * delivering events; Warn alone returns at once.
 */
#include "trelmo/ui/operator_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace trelmo {

// No is the default button, so Enter declines. Escape or closing the box counts as Cancel and
// comes out through the default branch.
Answer QtOperatorDialogs::Ask(QWidget* parent, const QString& text) {
    switch (QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

void QtOperatorDialogs::Tell(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

void QtOperatorDialogs::Warn(QWidget* parent, const QString& text) {
    // On the heap because the box outlives this call; WA_DeleteOnClose frees it once the operator
    // closes it.
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QString QtOperatorDialogs::Open_File_Name(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtOperatorDialogs::Save_File_Name(QWidget* parent, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

bool QtOperatorDialogs::Open_Document(const QString& path) {
    // fromLocalFile keeps characters such as '#' or '%' part of the path instead of reading them
    // as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace trelmo
