/*
 * Each function blocks in a modal Qt message box until the user closes it, so the caller goes on
 * only after the message was dismissed.
 */
#include "EditorMessages.h"

#include <QMessageBox>

namespace brivel {

void ShowWriteFailure(QWidget* parent) {
    QMessageBox::critical(parent, QStringLiteral("Error"), QStringLiteral("Could not write to registry"));
}

void ShowInputProblem(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QLatin1String(kEditorTitle), text);
}

void ShowFailure(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QLatin1String(kEditorTitle), text);
}

}  // namespace brivel
