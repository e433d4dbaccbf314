#pragma once
// The "Add Borders" dialog: the widths of the four borders and their colour as "#RRGGBB".
#include "EditDialogRules.h"

#include <QDialog>

class QLineEdit;

namespace brivel {

class CAddBordersDlg : public QDialog {
    Q_OBJECT
public:
    CAddBordersDlg(const BorderChoices& start, QWidget* parent = nullptr);

    [[nodiscard]] BorderChoices Choices() const;

private:
    QLineEdit* top_ = nullptr;
    QLineEdit* left_ = nullptr;
    QLineEdit* right_ = nullptr;
    QLineEdit* bottom_ = nullptr;
    QLineEdit* colour_ = nullptr;
};

}  // namespace brivel
