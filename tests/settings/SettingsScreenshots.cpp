// Writes pictures of the settings editor's pages and windows for the README, from a private settings
// store with a few values in it. Not a test: run it under a display (xvfb-run -a) and look at them.
//   settings_screenshots OUTPUT_FOLDER
#include "ButtonEditor.h"
#include "CommandEditor.h"
#include "CompanionSettings.h"
#include "FolderPicker.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>

namespace {

// A joystick whose buttons 2 and 5 are held.
class HeldButtons : public brivel::JoystickSource {
public:
    std::optional<brivel::JoystickReading> Read(int) override { return brivel::JoystickReading{false, 0x12}; }
};

void Save(QWidget* widget, const QString& path) {
    widget->show();
    widget->raise();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    if (!widget->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace brivel;
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    test::PrivateSettings settings;
    (void)WriteKeyText(kViewerSettingsKey, "ExternalTitle1", "Edit in GIMP");
    (void)WriteKeyText(kViewerSettingsKey, "External1", "/usr/bin/gimp");
    (void)WriteKeyText(kViewerSettingsKey, "ExternalTitle2", "Keep");
    (void)WriteKeyText(kViewerSettingsKey, "External2", "COPY /home/ann/Pictures/Keep");
    (void)WriteKeyInt(kViewerSettingsKey, "JoyButton3", 4040);
    (void)WriteKeyInt(kViewerSettingsKey, "JoyButton13", 4055);
    (void)WriteKeyText(kViewerSettingsKey, "OSDColour", "#FFFF00");

    SettingsFormOptions options;
    options.joystick = std::make_unique<HeldButtons>();
    TForm1 form(std::move(options));
    form.show();
    form.JoyTimerTimer();
    auto* pages = form.findChild<QTabWidget*>("PageControl1");
    const char* names[] = {"general", "joystick", "external", "associations", "colours"};
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        Save(&form, out + QStringLiteral("/settings-%1.png").arg(QLatin1String(names[i])));
    }

    TFormExternal command(&form);
    command.Load(2);
    Save(&command, out + QStringLiteral("/settings-external-command.png"));
    command.hide();
    TFormJoystick button(&form);
    button.Load(3);
    Save(&button, out + QStringLiteral("/settings-joystick-button.png"));
    button.hide();
    TfrmFolderPicker picker(kViewerSettingsKey, QDir::homePath(), TfrmFolderPicker::DesignedBounds(), &form);
    Save(&picker, out + QStringLiteral("/settings-folder-picker.png"));
    return 0;
}
