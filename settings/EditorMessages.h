#pragma once
// The message boxes of the settings editor's windows, in one place so their titles and icons agree.
#include <QString>

class QWidget;

namespace brivel {

inline constexpr const char* kEditorTitle = "Brivel Viewer Settings";

// A store that cannot be written: "Could not write to registry", caption "Error".
void ShowWriteFailure(QWidget* parent);
// A field the user must fix before OK.
void ShowInputProblem(QWidget* parent, const QString& text);
// Any other failure the user asked for (file associations).
void ShowFailure(QWidget* parent, const QString& text);

}  // namespace brivel
