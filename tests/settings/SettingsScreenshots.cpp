// Writes pictures of the settings editor's pages and windows for the README, from a private settings
// store with a few values in it. Not a test: run it under a display and look at them. The picker shows
// the temporary folder, so give it an empty one:
//   TMPDIR=$(mktemp -d) xvfb-run -a settings_screenshots OUTPUT_FOLDER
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
#include <QTreeWidget>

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
    // A small picture folder of its own, so the picture does not show this machine's folders.
    test::TempDir pictures;
    for (const char* folder : {"Pictures/2023", "Pictures/2024/Holidays", "Pictures/2024/Garden", "Pictures/Keep",
                               "Documents", "Music"})
        QDir().mkpath(QString::fromStdString((pictures.path() / folder).string()));
    TfrmFolderPicker picker(kViewerSettingsKey, QString::fromStdString((pictures.path() / "Pictures/2024").string()),
                            TfrmFolderPicker::DesignedBounds(), &form);
    picker.findChild<QTreeWidget*>()->currentItem()->setExpanded(true);
    Save(&picker, out + QStringLiteral("/settings-folder-picker.png"));
    return 0;
}
