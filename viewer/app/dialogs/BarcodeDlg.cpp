/*
 * Shows text found in an image, either a barcode's content or OCR output, in two windows built
 * from the same helpers. BuildResultLayout creates the fields and an empty button row, and each
 * constructor then fills in its text and adds its buttons, ending with Close. The handlers hold
 * copies of the text and link, so they depend on no local of the constructor.
 */
#include "BarcodeDlg.h"

#include "BarcodeReading.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivel {
namespace {

// Both result windows: a one-line field over a text field, the buttons at the bottom right.
struct ResultLayout {
    // Plain pointers for the constructors to fill in; the dialog owns the widgets and the layout,
    // so nothing here is to be deleted.
    QLineEdit* type;
    QPlainTextEdit* text;
    QHBoxLayout* buttons;
};

ResultLayout BuildResultLayout(QDialog* dialog, const QString& objectName, const QString& caption) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(caption);
    auto* type = new QLineEdit;
    type->setObjectName(QStringLiteral("editType"));
    type->setReadOnly(true);
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("editText"));
    text->setReadOnly(true);
    auto* buttons = new QHBoxLayout;
    // The stretch goes in first and takes the spare width, so buttons added later line up at the
    // right in the order they are added.
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(type);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    dialog->resize(500, 380);
    return {type, text, buttons};
}

QPushButton* AddButton(QHBoxLayout* buttons, const QString& caption, const QString& name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default, so one that gets the focus would become the
    // default button. Switched off, the default stays with Close.
    button->setAutoDefault(false);
    buttons->addWidget(button);
    return button;
}

void AddCloseButton(QDialog* dialog, QHBoxLayout* buttons) {
    QPushButton* close = AddButton(buttons, QStringLiteral("&Close"), QStringLiteral("buttonClose"));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
}

void CopyText(const QString& text) {
    // An empty text leaves the clipboard as it was instead of wiping it.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace

// `openUrl` has no fallback here, so the caller must pass a callable one.
CBarcodeDlg::CBarcodeDlg(const std::string& result, std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent) {
    const ResultLayout layout =
        BuildResultLayout(this, QStringLiteral("BarcodeDlg"), QStringLiteral("Barcode"));
    const BarcodeResultParts parts = SplitBarcodeResult(result);
    const QString text = QString::fromStdString(parts.text);
    layout.type->setText(QString::fromStdString(parts.type));
    layout.text->setPlainText(text);

    QPushButton* open =
        AddButton(layout.buttons, QStringLiteral("Open Link"), QStringLiteral("buttonOpenLink"));
    const QUrl link = OpenableLink(parts.text);
    // An empty link means the text cannot be opened: the button is hidden and left unconnected.
    // Only the text part is tested, not the type in front of it.
    open->setVisible(!link.isEmpty());
    if (!link.isEmpty()) connect(open, &QPushButton::clicked, this, [link, openUrl] { openUrl(link); });
    QPushButton* copy = AddButton(layout.buttons, QStringLiteral("Copy"), QStringLiteral("buttonCopy"));
    connect(copy, &QPushButton::clicked, this, [text] { CopyText(text); });
    AddCloseButton(this, layout.buttons);
}

CTesseractDlg::CTesseractDlg(const QString& text, QWidget* parent) : QDialog(parent) {
    const ResultLayout layout =
        BuildResultLayout(this, QStringLiteral("TesseractDlg"), QStringLiteral("OCR"));
    layout.text->setPlainText(text);
    QPushButton* copy = AddButton(layout.buttons, QStringLiteral("Copy"), QStringLiteral("buttonCopy"));
    connect(copy, &QPushButton::clicked, this, [text] { CopyText(text); });
    AddCloseButton(this, layout.buttons);
}

}  // namespace brivel
