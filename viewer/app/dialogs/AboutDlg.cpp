/*
 * Builds the whole About box in its constructor, from top to bottom: icon, version, one-line
 * description, README button, disclaimer and OK. Nothing is kept in members: the widgets belong to
 * the dialog, and the README button's handler carries its own copies of the path and the opener.
 */
#include "AboutDlg.h"

#include "ProgramInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivel {

CAboutDlg::CAboutDlg(const std::string& readmePath, std::function<void(const QUrl&)> open, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("About Brivel Viewer"));
    // An empty std::function throws when called, so the fallback must be in place before the click
    // handler below copies `open`.
    if (!open) open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    layout->addWidget(icon);
    auto* version =
        new QLabel(QStringLiteral("Brivel Viewer, version %1").arg(QLatin1String(BrivelVersion())), this);
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version);
    layout->addWidget(new QLabel(QStringLiteral("An image viewer for the Linux desktop."), this));

    auto* readme = new QPushButton(QStringLiteral("Read Me"), this);
    readme->setObjectName(QStringLiteral("readmeButton"));
    const QString path = QString::fromStdString(readmePath);
    readme->setEnabled(!path.isEmpty());
    readme->setToolTip(path.isEmpty() ? QStringLiteral("The README is not installed") : path);
    // Both captures are copies, since the constructor's parameters and locals are gone by the time
    // the button is clicked. fromLocalFile turns the plain path into a file URL.
    connect(readme, &QPushButton::clicked, this, [open, path] { open(QUrl::fromLocalFile(path)); });
    layout->addWidget(readme);

    auto* disclaimer = new QPlainTextEdit(this);
    disclaimer->setReadOnly(true);
    disclaimer->setPlainText(QStringLiteral(
        "This program is provided as is, without warranty of any kind. Keep copies of your images: "
        "the edits, conversions and file operations change files on disk."));
    layout->addWidget(disclaimer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace brivel
