#pragma once
// "Custom Selection": the selection typed as Top, Left, Width and Height in image pixels (1-based).
#include <QDialog>

#include <string>

class QLineEdit;

namespace brivel {

struct CustomSelectionTexts {
    std::string top, left, width, height;
};

class CCustomSelectionDlg : public QDialog {
public:
    // Starts as the whole image: Top 1, Left 1, the image's width and height; the Width field has the
    // focus.
    CCustomSelectionDlg(int imageWidth, int imageHeight, QWidget* parent = nullptr);
    [[nodiscard]] CustomSelectionTexts Texts() const;

private:
    QLineEdit* top_;
    QLineEdit* left_;
    QLineEdit* width_;
    QLineEdit* height_;
};

}  // namespace brivel
