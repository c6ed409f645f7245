/*
 * Each box lives on the stack and runs through exec(), so a call returns only after the user has
 * answered.
 */
#include "util/MessageBoxes.h"

#include <QMessageBox>

namespace velloran {

bool AskYesNo(const QString &text, const QString &caption, QWidget *owner)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner);
    // Enter pressed without reading the question thus declines it.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void ShowErrorBox(const QString &caption, const QString &text, QWidget *owner)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

} // namespace velloran
