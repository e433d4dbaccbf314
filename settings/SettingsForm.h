#pragma once
// "Brivel Viewer Settings": the settings editor's main window with its five pages. It loads the
// stored values once, when first shown; OK checks every field, then writes what changed and ends the
// program; Cancel ends it without writing.
#include "FormFields.h"
#include "JoystickTest.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace brivel {

class TFormExternal;
class TFormJoystick;

struct SettingsFormOptions {
    // The viewer whose file associations the page registers; empty: "Brivel" beside this program.
    std::string viewerPath;
    // Where the joystick test reads from; null: the system's joysticks through SDL.
    std::unique_ptr<JoystickSource> joystick;
};

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(SettingsFormOptions options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // One tick of the joystick test: shows the held button of the chosen joystick.
    void JoyTimerTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildJoystickPage();
    QWidget* BuildExternalPage();
    QWidget* BuildAssociationsPage();
    QWidget* BuildColoursPage();
    // The edit or check box of a form field, made with its caption and hint.
    QWidget* FieldControl(const FormField& field, QWidget* parent);

    void LoadForm();
    void RefreshExternalCaptions();
    void RefreshJoystickCaptions();
    [[nodiscard]] FormValues CurrentValues() const;
    void ShowFields(const FormValues& values);

    void btnOkClick();
    void btnSelectAllClick();
    void btnRegisterClick();
    void EditJoystickButton(int n);
    void EditExternalCommand(int n);

    std::string viewerPath_;
    std::unique_ptr<JoystickSource> joystick_;
    LoadedForm loaded_;
    bool formLoaded_ = false;

    QTabWidget* pages_ = nullptr;
    QRadioButton* disableJoystick_ = nullptr;
    QRadioButton* useJoystick1_ = nullptr;
    QRadioButton* useJoystick2_ = nullptr;
    QLabel* joystickLabel_ = nullptr;
    QTimer* joystickTimer_ = nullptr;
    std::array<QPushButton*, 16> joystickButtons_{};
    std::array<QPushButton*, 19> externalButtons_{};
    TFormJoystick* joystickEditor_ = nullptr;
    TFormExternal* commandEditor_ = nullptr;
};

}  // namespace brivel
