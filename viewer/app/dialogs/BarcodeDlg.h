#pragma once
// "Barcode": what a code held. The type (the symbology) and the text, an "Open Link" button shown only
// when the text is a web address, and "Copy" for the text.
#include <QDialog>
#include <QUrl>

#include <functional>
#include <string>

class QPlainTextEdit;

namespace brivel {

class CBarcodeDlg : public QDialog {
public:
    // `result` is the reader's "TYPE:text". `openUrl` opens a link (the frame's way of opening one).
    CBarcodeDlg(const std::string& result, std::function<void(const QUrl&)> openUrl,
                QWidget* parent = nullptr);
};

// "OCR": the recognised text, with "Copy" for all of it.
class CTesseractDlg : public QDialog {
public:
    explicit CTesseractDlg(const QString& text, QWidget* parent = nullptr);
};

}  // namespace brivel
