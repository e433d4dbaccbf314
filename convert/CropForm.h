#pragma once
// The crop window of the batch converter: six edits for the corners or the size of the box.
#include <QDialog>

#include "ConvertRules.h"

class QLineEdit;

namespace brivel::convert {

// "Crop": X1, Y1, X2, Y2, Width and Height, each "0" at first. OK closes with the accepted result,
// Clear sets every edit to "0" and leaves the window open; closing it otherwise cancels. The texts
// stay between uses.
class TfrmCrop : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCrop(QWidget* parent = nullptr);

    [[nodiscard]] CropFields Fields() const;

private:
    void btnClearClick();

    QLineEdit* txtX1_;
    QLineEdit* txtY1_;
    QLineEdit* txtX2_;
    QLineEdit* txtY2_;
    QLineEdit* txtWidth_;
    QLineEdit* txtHeight_;
};

}  // namespace brivel::convert
