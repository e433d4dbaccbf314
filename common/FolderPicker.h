#pragma once
// "Select a folder": the small modal window in which both companion programs let the user pick a
// folder by volume and folder tree. Each program keeps the window's bounds in its own settings key.
//
// Typical use:
//     const QString folder = PickFolder(this, kConverterSettingsKey);
//     if (!folder.isEmpty()) ...
#include <QDialog>
#include <QString>

#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace brivel {

// Shows the picker modally over `parent` and returns the chosen folder ("/" for the root, no final
// separator otherwise), or an empty string when the user cancels. `settingsKeyPath` is the calling
// program's key (kViewerSettingsKey, kConverterSettingsKey); it holds "FolderTop", "FolderLeft",
// "FolderWidth" and "FolderHeight", written when the user confirms. Within one run the picker reopens where and how it was last closed, on the folder it
// showed last; the first time it opens on the working folder.
[[nodiscard]] QString PickFolder(QWidget* parent, const char* settingsKeyPath);

// The window itself, for PickFolder and for tests that drive it by its controls' object names.
class TfrmFolderPicker : public QDialog {
    Q_OBJECT
public:
    TfrmFolderPicker(const char* settingsKeyPath, const QString& startFolder, const QRect& bounds,
                     QWidget* parent = nullptr);

    // The current folder of the tree, in PickFolder's form.
    [[nodiscard]] QString SelectedFolder() const;
    // Shows `folder` (or its nearest existing parent) as the current folder, opening the tree to it.
    void GoToFolder(const QString& folder);

    // The bounds the window opens with when nothing is stored, and where they are stored.
    static QRect DesignedBounds();
    static QRect StoredBounds(const char* settingsKeyPath);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowVolume(int index, const QString& folder);
    void FillChildren(QTreeWidgetItem* item);
    QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const QString& path, const QString& name);
    void UpdateFolderLabel();
    void Confirm();

    std::string keyPath_;
    QComboBox* drives_ = nullptr;
    QTreeWidget* folders_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace brivel
