#pragma once
// The "Resample Image" dialog: the new width and height, following each other while "Keep aspect
// ratio" is ticked, and the sharpen and nearest-neighbour boxes (disabled for a drawing, which is
// rendered again at the new size instead). OK stores the three boxes in the settings.
#include "EditDialogRules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace brivel {

class CResampleDlg : public QDialog {
    Q_OBJECT
public:
    CResampleDlg(int width, int height, bool drawing, QWidget* parent = nullptr);

    // The fields as they stand (after OK: as confirmed).
    [[nodiscard]] ResampleChoices Choices() const;

    void accept() override;

private:
    void WidthChanged(const QString& text);
    void HeightChanged(const QString& text);

    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    QCheckBox* sharpen_ = nullptr;
    QCheckBox* useResize_ = nullptr;
    double aspect_ = 1.0;
    // Set while one size box is written from the other, so that the write does not echo back.
    bool following_ = false;
};

}  // namespace brivel
