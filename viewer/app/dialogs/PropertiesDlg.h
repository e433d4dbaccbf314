#pragma once
// The Properties dialog: the current path and the report about the shown image, both read-only, a
// button that opens the GPS position in the browser (shown only when the report has a map link) and
// Close. The dialog is "PropertiesDlg"; its fields carry object names so tests find them: "path",
// "report", "linkButton", "close".
#include "PropertiesReport.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brivel {

class CPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    // `openLink` is called with the report's map link when the link button is pressed.
    CPropertiesDlg(const QString& path, const PropertiesReport& report,
                   std::function<void(const std::string& link)> openLink, QWidget* parent = nullptr);

private:
    QLineEdit* path_ = nullptr;
    QPlainTextEdit* report_ = nullptr;
    QPushButton* link_ = nullptr;
};

// The report's lines as the text box shows them (line feeds only).
[[nodiscard]] QString ReportForDisplay(const std::string& text);

}  // namespace brivel
