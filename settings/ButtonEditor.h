#pragma once
// "Joystick Button - n": the command joystick button n sends, chosen from the joystick choices of the
// viewer's command table. "Default" leaves the stored mapping as it is; Remove clears it.
#include <QDialog>

class QComboBox;
class QPushButton;

namespace brivel {

class TFormJoystick : public QDialog {
    Q_OBJECT
public:
    explicit TFormJoystick(QWidget* parent = nullptr);

    // Prepares the window for button n (1 .. 16) before it is shown.
    void Load(int n);

private:
    void btnOkClick();
    void btnRemoveClick();

    int button_ = 0;
    QComboBox* type_ = nullptr;
};

}  // namespace brivel
