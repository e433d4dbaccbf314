/*
 * Runs a modal dialog in which the user picks a folder from a volume list and a folder tree.
 * PickFolder finds the memory kept for the settings key, runs the dialog on it, and updates it
 * afterwards whether the user confirmed or cancelled. The combo box holds volume roots and the
 * tree items carry full paths, so the current item is the selection and the label only mirrors it.
 * GoToFolder chooses the volume and ShowVolume rebuilds the tree down to the folder; other levels
 * are listed when the user expands them. The settings store is written only on confirming.
 */
#include "FolderPicker.h"

#include "CompanionSettings.h"
#include "FolderTree.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace brivel {
namespace {

constexpr int kPathRole = Qt::UserRole;
// Set once an item's subfolders have been listed. A new item has no value under this role, which
// reads as false, so it counts as not yet listed.
constexpr int kFilledRole = Qt::UserRole + 1;
// Must stay Qt::UserRole: QComboBox::addItem puts its user data under that role. Sharing the
// number with kPathRole does no harm, because one is read from combo box entries and the other
// from tree items.
constexpr int kVolumeRootRole = Qt::UserRole;

// Typing in the tree would jump between folders by name; the picker leaves the keys to navigation.
class FolderTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    void keyboardSearch(const QString&) override {}
};

// What the picker remembers between two showings in one run of a program, per settings key: the
// folder it showed and where it stood. The first showing takes the stored bounds and the working
// folder.
struct PickerMemory {
    QString folder;
    QRect bounds;
};

// The map is built at the first call and lives until the program ends. References to std::map
// elements survive later insertions, so PickFolder can hold its entry while the dialog's event
// loop runs.
std::map<std::string, PickerMemory>& Memories() {
    static std::map<std::string, PickerMemory> memories;
    return memories;
}

}  // namespace

QString PickFolder(QWidget* parent, const char* settingsKeyPath) {
    // try_emplace adds an entry only when the key has none, so `first` is true just for the first
    // showing under that key; later showings get the folder and bounds left by the one before.
    auto [entry, first] = Memories().try_emplace(settingsKeyPath ? settingsKeyPath : "");
    PickerMemory& memory = entry->second;
    if (first) {
        memory.folder = QDir::currentPath();
        memory.bounds = TfrmFolderPicker::StoredBounds(settingsKeyPath);
    }
    TfrmFolderPicker picker(settingsKeyPath, memory.folder, memory.bounds, parent);
    const int result = picker.exec();
    // The dialog is hidden by now but still exists on the stack, so its tree and size can still be
    // read. This happens after a cancel too: the next showing resumes there although the caller
    // gets an empty string.
    memory.folder = picker.SelectedFolder();
    // Where the program cannot learn its position, the corner remembered so far is kept and only
    // the size is renewed.
    memory.bounds = QRect(TopLeftToRemember(&picker, memory.bounds.topLeft()), picker.size());
    return result == QDialog::Accepted ? memory.folder : QString();
}

QRect TfrmFolderPicker::DesignedBounds() { return QRect(226, 188, 640, 460); }

// Each of the four values falls back on its own, so a key that holds only "FolderWidth" 800 gives
// a rectangle at 226, 188 that is 800 wide and 460 high.
QRect TfrmFolderPicker::StoredBounds(const char* settingsKeyPath) {
    const QRect designed = DesignedBounds();
    return QRect(ReadKeyInt(settingsKeyPath, "FolderLeft", designed.left()),
                 ReadKeyInt(settingsKeyPath, "FolderTop", designed.top()),
                 ReadKeyInt(settingsKeyPath, "FolderWidth", designed.width()),
                 ReadKeyInt(settingsKeyPath, "FolderHeight", designed.height()));
}

// Builds the controls, fills the volume list, connects the signals and then shows the start
// folder. The volumes must be in the combo box before GoToFolder, which searches that list. The
// object names are how tests find the controls, so renaming one breaks them.
TfrmFolderPicker::TfrmFolderPicker(const char* settingsKeyPath, const QString& startFolder, const QRect& bounds,
                                   QWidget* parent)
    : QDialog(parent), keyPath_(settingsKeyPath ? settingsKeyPath : "") {
    setObjectName(QStringLiteral("TfrmFolderPicker"));
    setWindowTitle(QStringLiteral("Select a folder"));
    setSizeGripEnabled(true);

    auto* panelTop = new QWidget(this);
    panelTop->setObjectName(QStringLiteral("panelTop"));
    drives_ = new QComboBox(panelTop);
    drives_->setObjectName(QStringLiteral("DriveComboBox1"));
    auto* topLayout = new QHBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(drives_);

    auto* panelCenter = new QWidget(this);
    panelCenter->setObjectName(QStringLiteral("panelCenter"));
    folders_ = new FolderTreeWidget(panelCenter);
    folders_->setObjectName(QStringLiteral("DirectoryListBox1"));
    folders_->setHeaderHidden(true);
    folders_->setUniformRowHeights(true);
    folders_->setColumnCount(1);
    auto* centerLayout = new QVBoxLayout(panelCenter);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->addWidget(folders_);

    auto* panelBottom = new QWidget(this);
    panelBottom->setObjectName(QStringLiteral("panelBottom"));
    panelBottom->setMinimumHeight(44);
    folderLabel_ = new QLabel(panelBottom);
    folderLabel_->setObjectName(QStringLiteral("lblFolder"));
    folderLabel_->setMinimumWidth(100);
    // With the Ignored policy a long path does not widen the window; the label takes the space
    // that is there, down to its minimum of 100.
    folderLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    okButton_ = new QPushButton(QStringLiteral("&OK"), panelBottom);
    okButton_->setObjectName(QStringLiteral("btnOk"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), panelBottom);
    cancelButton_->setObjectName(QStringLiteral("btnCancel"));
    auto* bottomLayout = new QHBoxLayout(panelBottom);
    bottomLayout->addWidget(folderLabel_, 1);
    bottomLayout->addWidget(okButton_);
    bottomLayout->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(panelTop);
    layout->addWidget(panelCenter, 1);
    layout->addWidget(panelBottom);

    const std::vector<Volume> volumes = MountedVolumes();
    for (const Volume& volume : volumes) drives_->addItem(volume.label, volume.rootPath);

    // `activated` comes only from the user's choice, not from setCurrentIndex, so GoToFolder can
    // select a volume without the tree being rebuilt at that volume's root.
    connect(drives_, &QComboBox::activated, this, [this](int index) {
        ShowVolume(index, drives_->itemData(index, kVolumeRootRole).toString());
    });
    connect(folders_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillChildren(item); });
    connect(folders_, &QTreeWidget::currentItemChanged, this, [this] { UpdateFolderLabel(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    PlaceWindow(this, bounds);
    GoToFolder(startFolder);
}

// Falls back from the tree's current item to the selected volume's root, and to "/" when no volume
// is selected, so the result is never empty through a missing selection.
QString TfrmFolderPicker::SelectedFolder() const {
    if (const QTreeWidgetItem* item = folders_->currentItem()) return item->data(0, kPathRole).toString();
    const int volume = drives_->currentIndex();
    return volume >= 0 ? drives_->itemData(volume, kVolumeRootRole).toString() : QStringLiteral("/");
}

// Chooses the volume by the longest matching root, then opens the tree. With volumes "/" and
// "/media/usb", a request for "/media/usb/pics/gone" where only "pics" exists becomes
// "/media/usb/pics", selects the second volume and makes "pics" current.
void TfrmFolderPicker::GoToFolder(const QString& folder) {
    const QString existing = NearestExistingFolder(folder.isEmpty() ? QDir::currentPath() : folder);
    std::vector<Volume> volumes;
    volumes.reserve(static_cast<std::size_t>(drives_->count()));
    for (int i = 0; i < drives_->count(); ++i)
        volumes.push_back(Volume{drives_->itemData(i, kVolumeRootRole).toString(), {}, {}});
    int index = VolumeIndexOf(volumes, existing);
    if (index < 0) index = VolumeIndexOf(volumes, QStringLiteral("/"));
    if (index < 0) return;
    drives_->setCurrentIndex(index);
    ShowVolume(index, existing);
}

// Throws the old tree away and builds it again from the volume's root, so item pointers from
// before the call are dead afterwards. A folder outside the volume gives an empty chain, and the
// root itself becomes current.
void TfrmFolderPicker::ShowVolume(int index, const QString& folder) {
    folders_->clear();
    const QString root = drives_->itemData(index, kVolumeRootRole).toString();
    QTreeWidgetItem* item = AddFolderItem(nullptr, root, root);
    // Open the tree along the way to the folder; each step lists one folder only.
    const QStringList chain = FolderChain(root, folder);
    // Step 0 of the chain is the root item made above. For "/home/ann" under "/", step 1 finds
    // "/home" among the root's children and step 2 finds "/home/ann"; the last folder is made
    // current but not expanded.
    for (qsizetype step = 1; step < chain.size(); ++step) {
        FillChildren(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->data(0, kPathRole).toString() == chain[step]) next = item->child(i);
        // A hidden folder is not listed but may still be where the user was.
        if (!next) next = AddFolderItem(item, chain[step], QDir(chain[step]).dirName());
        // Expanding emits itemExpanded, which calls FillChildren again; the filled mark turns that
        // second call into nothing.
        item->setExpanded(true);
        item = next;
    }
    folders_->setCurrentItem(item);
    folders_->scrollToItem(item);
    UpdateFolderLabel();
}

void TfrmFolderPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a shown tree knows its height, so the current folder is brought into view here.
    if (QTreeWidgetItem* current = folders_->currentItem())
        folders_->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

// A null parent makes a top-level item. Either constructor appends the item and hands it to the
// tree, which deletes it on clear().
QTreeWidgetItem* TfrmFolderPicker::AddFolderItem(QTreeWidgetItem* parent, const QString& path,
                                                 const QString& name) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(folders_);
    item->setText(0, name);
    item->setData(0, kPathRole, path);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    // Children are listed when the folder is opened; until then it may have some.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Lists one level, once per item. A folder created on disk afterwards does not appear until
// ShowVolume rebuilds the tree.
void TfrmFolderPicker::FillChildren(QTreeWidgetItem* item) {
    if (item->data(0, kFilledRole).toBool()) return;
    item->setData(0, kFilledRole, true);
    const QString path = item->data(0, kPathRole).toString();
    // The root already ends in a separator: "/" gives "/home", while "/home" needs one added to
    // give "/home/ann". These paths must match FolderChain's text exactly, or ShowVolume would not
    // recognise its next step.
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const QString& name : SubfolderNames(path)) AddFolderItem(item, prefix + name, name);
    // From here the arrow tells the truth: a folder that turned out to have no subfolders loses
    // it.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TfrmFolderPicker::UpdateFolderLabel() { folderLabel_->setText(SelectedFolder()); }

// Saves the bounds while the window is still open, then ends exec() with Accepted, on which
// PickFolder returns the folder.
void TfrmFolderPicker::Confirm() {
    // A failed write only costs the remembered place; the folder is still chosen.
    const char* key = keyPath_.c_str();
    const QRect stored = StoredBounds(key);
    // Where the window's position is unknown, the stored corner is written back unchanged, or the
    // designed one when none was stored.
    const QPoint place = TopLeftToRemember(this, stored.topLeft());
    (void)WriteKeyInt(key, "FolderTop", place.y());
    (void)WriteKeyInt(key, "FolderLeft", place.x());
    (void)WriteKeyInt(key, "FolderWidth", width());
    (void)WriteKeyInt(key, "FolderHeight", height());
    accept();
}

}  // namespace brivel
