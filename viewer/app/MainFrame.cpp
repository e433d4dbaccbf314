/*
 * Runs the viewer's main window: it builds menus, toolbar and status panes from command tables,
 * opens and steps through files, and keeps the shared viewer state in line with the window. Menu
 * actions and posted events meet in RunCommand, which checks the enabling rule and then tries
 * bound handlers, the frame's own switch and finally the view. Opening a file sets the document's
 * path and has the view show it; DocumentShown then queues the list position and the prefetch of
 * the neighbours. Navigation in fullscreen is bracketed by PrepareRefit and RefitAfterNavigation.
 */
#include "MainFrame.h"

#include "AboutDlg.h"
#include "CommandGroups.h"
#include "CommandLine.h"
#include "Conversion.h"
#include "ExternalCommands.h"
#include "FileDialogRules.h"
#include "FileType.h"
#include "FolderFileList.h"
#include "FormatFilters.h"
#include "ImageServices.h"
#include "PastedImage.h"
#include "ProgramIcons.h"
#include "ProgramInfo.h"
#include "ProgramPath.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"
#include "StatusTexts.h"
#include "ViewerCommand.h"
#include "ViewerJoystick.h"
#include "ViewerSettings.h"
#include "ViewerState.h"
#include "WindowSystem.h"
#include "WindowTitle.h"
#include "ZoomMath.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QLayout>
#include <QScreen>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cassert>
#include <filesystem>
#include <functional>
#include <fstream>

namespace brivel {
namespace {

const QString kTitle = QString::fromUtf8(kViewerTitle);

// Null becomes an empty string, so optional texts from the tables can be passed without a check.
QString Q(const char* text) { return QString::fromUtf8(text ? text : ""); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The chord's numbers are cast, not mapped, so the command table must hold Qt's own modifier and
// key values.
QKeySequence SequenceOf(const KeyChord& key) {
    return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(static_cast<int>(key.modifiers)),
                                        static_cast<Qt::Key>(key.key)));
}

// Opening the file tests for existence and read permission at once; OpenLastBookmark treats either
// failure as a bookmark that was not found.
bool IsReadableFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

// The About box, with the README beside the running program.
void ShowAboutBox(QWidget* parent) {
    CAboutDlg dialog(ReadmePath(ProgramFolder()), {}, parent);
    dialog.exec();
}

// The direction a navigation command travels, for the prefetch of the next image.
ImageFileList::Step TravelOf(Cmd id, ImageFileList::Step before) {
    switch (id) {
    // Last counts as travelling backwards: from the end of the list the image before it is the
    // likelier next one, so the prefetch lists it first.
    case Cmd::Previous: case Cmd::PaddlePrevious: case Cmd::Last: return ImageFileList::Step::Previous;
    case Cmd::Random: return ImageFileList::Step::NextRandom;
    case Cmd::PreviousRandom: return ImageFileList::Step::PreviousRandom;
    // A refresh does not move through the list, so the direction of the step before it stays in
    // force.
    case Cmd::Refresh: case Cmd::RefreshList: return before;
    default: return ImageFileList::Step::Next;
    }
}

// Calls `then` once, after the first paint of the watched widget has ended (and so reached the
// screen), or after `latest` if no paint comes; deletes itself afterwards.
class AfterFirstPaint : public QObject {
public:
    // The object is a child of the watched widget. If the widget goes first, this object and its
    // pending timer go with it, and the callback does not run.
    AfterFirstPaint(QWidget* watched, int latestMs, std::function<void()> then)
        : QObject(watched), then_(std::move(then)) {
        watched->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { Fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the event before the widget has painted. The queued call runs after
        // control has returned to the event loop, when that paint is done.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, [this] { Fire(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void Fire() {
        // Several paints can queue a call before the deletion takes place, and the timer may fire
        // as well; the emptied callback makes the later calls do nothing.
        if (!then_) return;
        // The callback leaves the member before it runs, so a paint or timeout that arrives during
        // it, for example while it shows a dialog, cannot start it again. A moved-from
        // std::function has no guaranteed content, hence the explicit null.
        std::function<void()> then = std::move(then_);
        then_ = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> then_;
};

}  // namespace

// The order of the steps matters: settings come before the bars and the list that use them, the
// actions before the toolbar and the command states, and the joystick last, when the frame can
// already take its commands.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(kTitle);
    setAcceptDrops(true);
    ViewerState& state = TheViewerState();

    prompts_.error = [this](const QString& text) { QMessageBox::critical(this, kTitle, text); };
    // Anything but a click on Yes, including closing the box, counts as no.
    prompts_.question = [this](const QString& text) {
        return QMessageBox::question(this, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // A cancelled dialog gives an empty string, which the callers test for. An empty folder leaves
    // the choice of the starting place to Qt.
    prompts_.openFile = [this](const QStringList& filters, const QString& folder) {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    };
    prompts_.openFiles = [this](const QStringList& filters, const QString& folder, bool multiple) {
        QFileDialog dialog(this);
        dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    // The filter number counts from 1 and goes both ways: 2 on entry preselects filters[1], and
    // after an accepted dialog it holds the filter the user ended with. A number out of range
    // preselects nothing, and a cancelled dialog leaves it unchanged.
    prompts_.saveFile = [this](const QStringList& filters, const QString& folder, const QString& name, int& filter) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The overwrite question is asked afterwards, for the name that is actually written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(filters);
        if (filter >= 1 && filter <= filters.size()) dialog.selectNameFilter(filters[filter - 1]);
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        // The second filter has index 1 and is returned as 2; a name that is not in the list has
        // index -1 and is returned as 0.
        filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return dialog.selectedFiles().first();
    };
    prompts_.about = [this] { ShowAboutBox(this); };
    prompts_.message = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, this);
        box.exec();
    };
    prompts_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    prompts_.destination = [this](const QString& title, const QString& folder, const QString& name) {
        QFileDialog dialog(this, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The command asks about an existing file itself, by its own rule.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(QStringLiteral("All Files (*)"));
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };

    const StartSettings settings = ReadStartSettings();
    // These two flags hold what the user wants, apart from what is visible: fullscreen hides both
    // bars and brings them back according to the flags.
    toolbarWanted_ = settings.toolbarVisible;
    statusWanted_ = settings.statusVisible;
    state.useJoystick = settings.useJoystick;
    state.useGestures = settings.useGestures;
    state.progressEnabled = settings.progressEnabled;
    // Must be set before the FolderFileList is created below, since its constructor copies the
    // value.
    state.numericSortEnabled = settings.numericSortEnabled;

    for (const CommandGroup& group : AllCommandGroups())
        for (const CommandBinding& binding : group) {
            // emplace keeps the first binding if the id is there already. The assert reports this
            // in a debug build; with asserts off the first group wins.
            const bool added = handlers_.emplace(binding.id, binding.run).second;
            assert(added && "a command id is bound by two groups");
            (void)added;
        }

    fileList_ = std::make_unique<FolderFileList>();
    const ImageServices& services = TheImageServices();
    prefetch_ = std::make_unique<PrefetchCache>(
        PrefetchCache::DefaultHooks({services.scaleForDisplay, services.resizeNearest}));
    // A plain pointer is handed out while the frame keeps ownership, so the destructor has to
    // withdraw it before the cache goes.
    SetViewPrefetch(prefetch_.get());
    view_ = new CVelloView(document_, *this, this);
    setCentralWidget(view_);
    // Read before the menus are built, because BuildMenus ends by listing these entries.
    recent_.Read();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    state.frameWindow.Set(this);
    // The callback does no work on the animation itself. It posts the tick with its generation
    // number, and the frame handles it later in event(), on the window's own thread.
    clock_ = std::make_unique<AnimationClock>(state, clockTime_,
                                              [](int generation) { PostViewerCommand(Cmd::NextFrame, generation); });
    // A clipboard change needs the full update, which asks the clipboard again. A changed
    // selection needs just the cheap refresh, as the view can be asked directly.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::UpdateCommandStates);
    connect(view_, &CVelloView::selectionChanged, this, &CMainFrame::RefreshCommandStates);
    UpdateCommandStates();
    view_->setFocus();
    joystick_ = StartViewerJoystick(*this);
}

CMainFrame::~CMainFrame() {
    // The workers go first: no thread may post to this frame (the joystick, the animation clock), or
    // decode for a view and a state that are about to go.
    joystick_.reset();
    clock_.reset();
    // The view is a child widget and is deleted by the base class, after the members of this
    // class. Without this line it would outlive the cache while the pointer to it was still
    // registered.
    SetViewPrefetch(nullptr);
    prefetch_->Stop();
    ViewerState& state = TheViewerState();
    state.frameWindow.Clear(this);
}

// ---- Building the window from the command table ----

QString CMainFrame::MenuTextOf(const CommandInfo& command) {
    // Qt shows the text after a tab in the shortcut column of the menu, so the label lines up
    // there and stays apart from the caption. A null or empty label adds no tab.
    QString text = Q(command.caption);
    if (command.label && *command.label) text += QLatin1Char('\t') + Q(command.label);
    return text;
}

// Creates one action per table command first and the menus afterwards. AddMenuItems, BuildToolBar
// and the state updates fetch actions with at(), which throws for an id that has none, so this
// must run before them.
void CMainFrame::BuildMenus() {
    for (const CommandInfo& command : AllCommands()) {
        auto* action = new QAction(this);
        action->setText(MenuTextOf(command));
        QList<QKeySequence> keys;
        // Unset chords in the table's key array are left out, so the action gets real shortcuts
        // alone.
        for (const KeyChord& key : command.keys)
            if (key.IsSet()) keys.push_back(SequenceOf(key));
        action->setShortcuts(keys);
        action->setStatusTip(Q(command.prompt));
        if (command.tooltip) action->setToolTip(Q(command.tooltip));
        action->setData(QVariant::fromValue(command.id));
        const Cmd id = command.id;
        connect(action, &QAction::triggered, this, [this, id] {
            // Emitted before the enabling rule is checked, so it reports the user's choice even
            // when the command is then refused; commandRan follows for a command that ran.
            emit commandTriggered(id);
            RunCommand(id);
        });
        addAction(action);  // the shortcuts work while the menu bar is hidden, too
        actions_[id] = action;
    }
    for (const MenuInfo& info : MenuBar()) {
        QMenu* menu = menuBar()->addMenu(Q(info.title));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        // The File menu is recognised by its title text. If the table's title changes, fileMenu_
        // is not set here and RebuildRecentMenu has no menu to fill.
        if (std::string_view(info.title) == "&File") fileMenu_ = menu;
        AddMenuItems(menu, info.items);
    }
    RebuildRecentMenu();
}

// Walks an array that has no length and must therefore finish with an End item. Submenus hold such
// an array themselves and are filled by recursion.
void CMainFrame::AddMenuItems(QMenu* menu, const MenuItem* items) {
    for (; items->kind != MenuItemKind::End; ++items) {
        switch (items->kind) {
        case MenuItemKind::Command: {
            QAction* action = actions_.at(items->id);
            menu->addAction(action);
            // The recent files are inserted directly before this action, which makes it the fixed
            // point for every rebuild of that part of the menu.
            if (items->id == Cmd::ClearRecent) recentAnchor_ = action;
            break;
        }
        case MenuItemKind::Separator: menu->addSeparator(); break;
        case MenuItemKind::SubMenu: {
            QMenu* sub = menu->addMenu(Q(items->title));
            connect(sub, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
            AddMenuItems(sub, items->items);
            break;
        }
        // Nothing is placed for the recent files here; RebuildRecentMenu inserts them once the
        // menus exist. End is caught by the loop condition and is listed to complete the switch.
        case MenuItemKind::RecentFiles:
        case MenuItemKind::End: break;
        }
    }
}

// Takes out the old entries and inserts the current ones before the anchor, in list order, so the
// first entry ends up on top.
void CMainFrame::RebuildRecentMenu() {
    for (QAction* action : recentActions_) {
        fileMenu_->removeAction(action);
        // The rebuild can run while one of these actions is still emitting triggered, since
        // opening a recent file adds it to the list again. Deletion therefore waits for the event
        // loop.
        action->deleteLater();
    }
    recentActions_.clear();
    // ClearRecentFiles sets the flag. From then on the old entries are taken out above, but
    // neither new ones nor the placeholder are inserted.
    if (recentMenuRemoved_ || !fileMenu_ || !recentAnchor_) return;
    const auto& entries = recent_.Entries();
    if (entries.empty()) {
        // The placeholder item, disabled, as an empty list shows.
        auto* placeholder = new QAction(QStringLiteral("Recent File"), this);
        placeholder->setEnabled(false);
        placeholder->setData(QVariant::fromValue(Cmd::RecentFirst));
        fileMenu_->insertAction(recentAnchor_, placeholder);
        recentActions_.push_back(placeholder);
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entry 0 reads "&1" and the name, so the digit 1 picks it in the open menu.
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(Q(RecentFileList::DisplayName(entries[i])));
        auto* action = new QAction(text, this);
        action->setData(QVariant::fromValue(RecentFileCommand(i)));
        action->setStatusTip(QStringLiteral("Open this document"));
        // The action keeps its own copy of the path, because the list may be reordered before the
        // item is chosen.
        const std::string path = entries[i];
        connect(action, &QAction::triggered, this, [this, path] { OpenDocument(path); });
        fileMenu_->insertAction(recentAnchor_, action);
        recentActions_.push_back(action);
    }
}

void CMainFrame::BuildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Toolbar"));
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setIconSize(QSize(16, 16));
    for (const ToolbarButton& button : ToolbarCommands()) {
        // NoCommand in the button table stands for a separator.
        if (button.id == Cmd::NoCommand) {
            toolBar_->addSeparator();
            continue;
        }
        // The button shares the menu's action, so enabling, check marks and triggering need no
        // second set of code.
        QAction* action = actions_.at(button.id);
        action->setIcon(ThemedIcon(button.icon));
        toolBar_->addAction(action);
    }
    toolBar_->setVisible(toolbarWanted_);
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    for (const StatusPaneInfo& pane : StatusPanes()) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane%1").arg(pane.id));
        // The width comes from the table's sample text in the label's own font, so a pane does not
        // change its size as long as its text is no wider than the sample.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(Q(pane.sample)) + 8);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Permanent widgets stay visible while a temporary message, such as a menu's status tip,
        // is shown.
        bar->addPermanentWidget(label);
        panes_[pane.id] = label;
    }
    // Qt reports an empty text when a temporary message ends, and Ready is put back. That call
    // raises the signal again, but with a text, so it does not loop.
    connect(bar, &QStatusBar::messageChanged, this, [bar](const QString& text) {
        if (text.isEmpty()) bar->showMessage(QStringLiteral("Ready"));
    });
    bar->showMessage(QStringLiteral("Ready"));
    bar->setVisible(statusWanted_);
    // The window never gets narrower than the panes need side by side (Fit to Image on a small image
    // would squeeze them into each other): the main window's layout honours the bar's minimum width,
    // not the minimum its own layout computes. The size grip joins the row once the window shows.
    int needed = bar->minimumSizeHint().width();
    // A grip that is not visible yet is missing from the size hint, so its width and one spacing
    // are added. With a hint of 400, a grip of 16 and a spacing of 6 the minimum becomes 422.
    if (const auto* grip = bar->findChild<QSizeGrip*>(); grip && !grip->isVisible() && bar->layout())
        needed += grip->sizeHint().width() + bar->layout()->spacing();
    bar->setMinimumWidth(needed);
}

// Gives null for an id without an action, unlike the at() lookups, which throw.
QAction* CMainFrame::ActionFor(Cmd id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QString CMainFrame::PaneText(int pane) const {
    const auto it = panes_.find(pane);
    return it == panes_.end() ? QString() : it->second->text();
}

// A pane number that the table does not have is ignored, and PaneText answers it with an empty
// string.
void CMainFrame::SetPaneText(int pane, const QString& text) {
    if (auto it = panes_.find(pane); it != panes_.end()) it->second->setText(text);
}

// ---- Enabling ----

bool CMainFrame::FileShown() const { return !TheViewerState().currentPath.empty(); }

// Collects the facts that the enabling rules are judged by. With readStore false, the clipboard,
// bookmark and external command facts are those of the last full read, kept in members that this
// const method refreshes when asked to.
CommandContext CMainFrame::CurrentContext(bool readStore) const {
    const ViewerState& state = TheViewerState();
    CommandContext c;
    const std::string& path = state.currentPath;
    c.fileShown = !path.empty();
    c.pastedImage = IsPastedImagePath(path);
    c.video = IsVideoExtension(path);
    c.viewHasPixels = view_ && view_->HasPixels();
    c.animationPresent = state.animationPresent != 0;
    c.animationPaused = state.animationPaused != 0;
    c.selection = view_ && view_->HasSelection();
    c.undoSnapshot = view_ && view_->HasUndoSnapshot();
    // Both reference texts must have a first character: a latitude alone does not make a position.
    c.exifPosition = c.fileShown && state.exif.IsExif && state.exif.GpsLatitudeRef[0] != 0 &&
                     state.exif.GpsLongitudeRef[0] != 0;
    c.jpegName = IsJpegName(path);
    c.lockZoom = state.lockZoom;
    c.joystick = state.useJoystick;
    c.gestures = state.useGestures;
    c.toolbarVisible = toolbarWanted_;
    c.statusBarVisible = statusWanted_;
    if (readStore) {
        // Asking the clipboard's owner what it holds is a round trip to the display server, which a
        // busy machine can stretch to tens of milliseconds: too slow for every key press. It is asked
        // when the clipboard changes, before a menu shows, and for the commands that need it.
        const QMimeData* clip = QApplication::clipboard()->mimeData();
        storedClipboardBitmap_ = clip && clip->hasImage();
        storedBookmark_ = !ReadBookmark().empty();
        for (int i = 0; i < kExternalCommandCount; ++i) {
            // The setting names count from 1 and the array from 0, so External1 is kept in element
            // 0.
            const std::string name = "External" + std::to_string(i + 1);
            storedExternal_[static_cast<std::size_t>(i)] = !ReadTextSetting(name.c_str()).empty();
        }
    }
    c.clipboardBitmap = storedClipboardBitmap_;
    c.bookmark = storedBookmark_;
    c.externalSet = storedExternal_;
    return c;
}

namespace {

// Lists the rules whose facts CurrentContext keeps from its last full read. RunCommand reads them
// afresh for these rules; a new rule on the clipboard, the bookmark or an external command that is
// not added here would be judged by old values.
bool RuleReadsStore(EnableRule rule) {
    return rule == EnableRule::Bookmark || rule == EnableRule::FileShownOrBookmark ||
           rule == EnableRule::ExternalCommandSet || rule == EnableRule::ClipboardBitmap;
}

}  // namespace

// The full and slower update. It fills the stored facts first, because RefreshCommandStates and
// the loop after it work from them without reading again.
void CMainFrame::UpdateCommandStates() {
    (void)CurrentContext(true);
    RefreshCommandStates();
    // RefreshCommandStates leaves the external commands enabled whatever their setting; here they
    // get their true state, as a menu about to open has to show it.
    for (const CommandInfo& command : AllCommands())
        if (command.rule == EnableRule::ExternalCommandSet)
            actions_.at(command.id)->setEnabled(EvaluateCommand(command, CurrentContext(false)).enabled);
    RefreshExternalMenuTexts();
}

void CMainFrame::RefreshExternalMenuTexts() {
    for (const CommandInfo& command : AllCommands()) {
        // A negative index marks a command that is not external. Index 0 is external command 1,
        // the number its value, title and text are looked up by.
        const int index = ExternalIndexOf(command.id);
        if (index < 0) continue;
        const int n = index + 1;
        const auto text = ExternalMenuText(n, ReadExternalValue(n), ReadExternalTitle(n));
        // With no text of its own, the command returns to its caption from the table, so removing
        // a setting also removes the text it had brought.
        actions_.at(command.id)->setText(text ? Q(*text) : MenuTextOf(command));
    }
}

void CMainFrame::RefreshCommandStates() {
    // Every change of the shown file ends here (commands, opens, posted events), so the title follows.
    UpdateWindowTitle();
    // Uses the stored facts, because this runs after every command and must not wait for the
    // clipboard's owner.
    const CommandContext context = CurrentContext(false);
    for (const CommandInfo& command : AllCommands()) {
        QAction* action = actions_.at(command.id);
        const CommandState state = EvaluateCommand(command, context);
        // External commands stay enabled because Qt ignores the shortcut of a disabled action. A
        // command set since the last read can thus still be reached by its key; RunCommand reads
        // the setting then and refuses if it is empty.
        action->setEnabled(state.enabled || command.rule == EnableRule::ExternalCommandSet);
        action->setCheckable(state.checkable);
        // Qt flips a checkable action by itself when it is clicked. Setting the mark from the
        // state brings it back in line if the command was refused or changed nothing.
        if (state.checkable) action->setChecked(state.checked);
    }
}

void CMainFrame::UpdateWindowTitle() {
    const QString title = Q(WindowTitleFor(TheViewerState().currentPath));
    if (title != windowTitle()) setWindowTitle(title);
}

// ---- Routing ----

bool CMainFrame::RunCommand(Cmd id, long long extra) {
    const CommandInfo* command = FindCommand(id);
    // An id without a table entry has no rule and passes. For a rule that depends on stored facts
    // they are read again here, so a command is not judged by an old clipboard or bookmark.
    if (command && !EvaluateCommand(*command, CurrentContext(RuleReadsStore(command->rule))).enabled) {
        RefreshCommandStates();
        return false;
    }
    bool ran = RunBoundCommand(id, extra);
    // The view is asked last, and just for commands that the table gives to it. Its dispatcher has
    // to answer 1 for the command to count as run.
    if (!ran && command && command->owner == CommandOwner::View) ran = SendViewCommand(id, extra) == 1;
    if (ran) emit commandRan(id);
    // These three can change the stored bookmark that other commands' rules depend on, so the kept
    // facts must be read again; the cheap refresh would use the old answer.
    if (id == Cmd::Bookmark || id == Cmd::OpenBookmark || id == Cmd::ClearBookmark)
        UpdateCommandStates();
    else
        RefreshCommandStates();
    return ran;
}

// A bound handler comes before the frame's switch and counts as having run, so binding an id to a
// group overrides a case for it in RunFrameCommand.
bool CMainFrame::RunBoundCommand(Cmd id, long long extra) {
    const auto handler = handlers_.find(id);
    if (handler != handlers_.end()) {
        handler->second(*this, extra);
        return true;
    }
    return RunFrameCommand(id);
}

int CMainFrame::SendViewCommand(Cmd id, long long extra) {
    if (!view_) return 0;
    // RunCommand has tried the handlers by the time it gets here. The lookup matters for ids
    // outside the command table, which HandleViewerCommand sends here directly.
    const auto handler = handlers_.find(id);
    if (handler != handlers_.end()) {
        handler->second(*this, extra);
        return 1;
    }
    if (id == Cmd::SaveAs || id == Cmd::SaveSourceFolder) {
        SaveImageDialog(id == Cmd::SaveSourceFolder);
        return 1;
    }
    return view_->ViewDispatcher(id, static_cast<int>(extra));
}

// True means that the id belongs to the frame, even if there was nothing to do, such as Original
// Size at 100 %. False lets RunCommand pass the command on to the view.
bool CMainFrame::RunFrameCommand(Cmd id) {
    ViewerState& state = TheViewerState();
    switch (id) {
    case Cmd::First: case Cmd::NextOrFrame: case Cmd::Previous: case Cmd::PaddleNext:
    case Cmd::PaddlePrevious: case Cmd::Last: case Cmd::NextImage: case Cmd::Random:
    case Cmd::PreviousRandom: case Cmd::Refresh: case Cmd::RefreshList:
        Navigate(id);
        return true;
    case Cmd::FitScreen: SetFitCode(kFitScreen); return true;
    case Cmd::FitWidth: SetFitCode(kFitWidth); return true;
    case Cmd::FitHeight: SetFitCode(kFitHeight); return true;
    case Cmd::OriginalSize:
        // At exactly 100 % the image is not installed again. Otherwise lockedZoom is set along
        // with zoom, which also replaces a fit code that Lock Zoom would have applied to the next
        // image.
        if (state.zoom != 1.0f) {
            view_->ClearSelection();
            state.zoom = state.lockedZoom = 1.0f;
            view_->ShowDocumentFile();
        }
        return true;
    case Cmd::Fullscreen: ToggleFullscreen(); return true;
    case Cmd::Exit: Exit(); return true;
    case Cmd::Open: OpenWithDialog(); return true;
    case Cmd::Settings: LaunchCompanion("BrivelSettings", false); return true;
    case Cmd::BatchConvert: LaunchCompanion("BrivelConvert", true); return true;
    case Cmd::About: {
        // SetFullscreen is used instead of ToggleFullscreen, because the toggle would also reset
        // the zoom to the fit and show the image again.
        const bool wasFullscreen = state.fullscreen;
        if (wasFullscreen) SetFullscreen(false);
        prompts_.about();
        if (wasFullscreen) SetFullscreen(true);
        return true;
    }
    case Cmd::Bookmark:
        WriteBookmark(state.currentPath);  // a failed write is not reported
        return true;
    case Cmd::OpenBookmark: OpenLastBookmark(); return true;
    case Cmd::ClearBookmark: WriteBookmark(""); return true;
    case Cmd::ClearRecent: ClearRecentFiles(); return true;
    case Cmd::RecentFirst:
        // The first entry of the recent files, as its menu item opens it; the menu's own items carry
        // their paths.
        if (!recent_.Entries().empty()) OpenDocument(recent_.Entries().front());
        return true;
    case Cmd::ToggleToolbar:
        toolbarWanted_ = !toolbarWanted_;
        // In fullscreen the new wish is just remembered; SetFullscreen(false) applies it when the
        // bars come back.
        if (!state.fullscreen) toolBar_->setVisible(toolbarWanted_);
        return true;
    case Cmd::ToggleStatusBar:
        statusWanted_ = !statusWanted_;
        if (!state.fullscreen) statusBar()->setVisible(statusWanted_);
        return true;
    // Counts as run, so the command ends here and is not offered to the view.
    case Cmd::NoEffect: return true;
    default: return false;
    }
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == kViewerCommandEventType) {
        // The event type is the viewer's own, and this type check is what makes the cast valid.
        const auto* command = static_cast<ViewerCommandEvent*>(event);
        HandleViewerCommand(command->Id(), command->Extra());
        // A frame of a running animation changes nothing the menus depend on.
        if (command->Id() != Cmd::NextFrame || !TheViewerState().animationPresent) RefreshCommandStates();
        return true;  // always counts as handled
    }
    return QMainWindow::event(event);
}

void CMainFrame::HandleViewerCommand(Cmd id, long long extra) {
    if (id == Cmd::NoCommand || id == Cmd::Nothing) return;
    // While a dialog or a question is up, the window takes no keys and no clicks; a gamepad button
    // is dropped the same way rather than running a command underneath the dialog. The animation
    // goes on.
    if (id != Cmd::NextFrame && QApplication::activeModalWidget()) return;
    // Posted commands (gamepad buttons, gestures, animation ticks) run as from the menu: through their
    // enabling rule, so none can run in a state it was never meant for. The zoom steps ignore the
    // extra value.
    if (id == Cmd::ZoomIn || id == Cmd::ZoomOut || id == Cmd::ZoomInTwice || id == Cmd::ZoomOutTwice)
        extra = 0;
    // An id that is not in the table has no enabling rule to check, so it goes straight to the
    // handlers and the view.
    if (FindCommand(id))
        RunCommand(id, extra);
    else
        SendViewCommand(id, extra);
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    // Media keys that the view did not take.
    switch (event->key()) {
    case Qt::Key_Back:
    case Qt::Key_MediaPrevious: Navigate(Cmd::Previous); break;
    case Qt::Key_Forward:
    case Qt::Key_MediaNext: Navigate(Cmd::NextOrFrame); break;
    case Qt::Key_Refresh: Navigate(Cmd::Refresh); break;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay: RunCommand(Cmd::PauseAnimation); break;
    // Keys not listed go to the base class, and the return skips the refresh below, as nothing was
    // run here.
    default: QMainWindow::keyPressEvent(event); return;
    }
    RefreshCommandStates();
}

// ---- Zoom and fullscreen ----

// Where the window system leaves placing to the program, a window manager may be missing (Xvfb), and
// the frame places itself for maximised and fullscreen. A Wayland compositor always acts on those
// requests; a size set there beforehand would become the size the window returns to afterwards.
static bool FramePlacesItself() {
    return PlacementRuleFor(QGuiApplication::platformName().toStdString()) == PlacementRule::PlaceAndSize;
}

void CMainFrame::ShowMaximizedOnScreen() {
    // The window manager maximises; without one the window still covers the work area.
    const QScreen* where = screen() ? screen() : QApplication::primaryScreen();
    // Leaves fullscreen first, so that the geometry set next is that of a normal window.
    showNormal();
    if (where && FramePlacesItself()) setGeometry(where->availableGeometry());
    showMaximized();
}

// A zoom below zero is a request for a fit, which showing the image turns into a factor. With Lock
// Zoom the code itself is kept in lockedZoom, so the next image is fitted afresh rather than shown
// at the factor this one got.
void CMainFrame::SetFitCode(float code) {
    ViewerState& state = TheViewerState();
    view_->ClearSelection();
    state.zoom = code;
    if (state.lockZoom) state.lockedZoom = code;
    view_->ShowDocumentFile();
}

// The area without panels and docks, for the windowed case; ScreenSize gives the whole screen for
// fullscreen. Without a screen both answer 1024 x 768.
QSize CMainFrame::WorkArea() const {
    const QScreen* where = screen() ? screen() : QApplication::primaryScreen();
    return where ? where->availableGeometry().size() : QSize(1024, 768);
}

QSize CMainFrame::ScreenSize() const {
    const QScreen* where = screen() ? screen() : QApplication::primaryScreen();
    return where ? where->geometry().size() : QSize(1024, 768);
}

// Changes the window, its bars and the flag, but not the zoom. Callers that want the image fitted
// to the new area go through ToggleFullscreen.
void CMainFrame::SetFullscreen(bool on) {
    ViewerState& state = TheViewerState();
    if (on == state.fullscreen) return;
    if (on) {
        view_->ClearSelection();
        state.fullscreen = true;
        // Noted before the switch to fullscreen changes the window's state; it decides whether
        // leaving returns to a maximised or a normal window.
        wasMaximized_ = isMaximized();
        menuBar()->hide();
        toolBar_->hide();
        statusBar()->hide();
        showFullScreen();
        // Without a window manager the full-screen request is not acted on; place the window anyway.
        if (FramePlacesItself())
            setGeometry(QRect(QPoint(0, 0), ScreenSize()).translated(screen() ? screen()->geometry().topLeft() : QPoint()));
    } else {
        state.fullscreen = false;
        menuBar()->show();
        toolBar_->setVisible(toolbarWanted_);
        statusBar()->setVisible(statusWanted_);
        if (wasMaximized_)
            ShowMaximizedOnScreen();
        else
            showNormal();
    }
    state.redrawBorders = true;
}

// The fit is requested before the switch and the image shown after it, so the fit is worked out
// for the new area. This holds for leaving as well: the image then comes back fitted, not at its
// earlier zoom.
void CMainFrame::ToggleFullscreen() {
    ViewerState& state = TheViewerState();
    state.zoom = kFitScreen;
    state.redrawBorders = true;
    SetFullscreen(!state.fullscreen);
    view_->ShowDocumentFile();
}

void CMainFrame::LeaveFullscreen() {
    if (TheViewerState().fullscreen) ToggleFullscreen();
}

// In fullscreen the first Exit just returns to the window; a second one closes it.
void CMainFrame::Exit() {
    if (TheViewerState().fullscreen) {
        ToggleFullscreen();
        return;
    }
    close();
}

// An 800 x 600 image asks for a window of 840 x 690, though the status bar's minimum width can
// keep it wider. Sizes of zero or less are ignored.
void CMainFrame::FitFrameToImage(int displayWidth, int displayHeight) {
    if (displayWidth <= 0 || displayHeight <= 0) return;
    // frameGeometry includes the title bar and borders, and move() places that same outer corner,
    // so the window does not creep when this is repeated.
    const QPoint topLeft = frameGeometry().topLeft();
    showNormal();
    resize(displayWidth + 40, displayHeight + 90);
    move(topLeft);
    raise();
    show();
}

// ---- Files ----

void CMainFrame::OpenDocument(const std::string& path) {
    // With the error code, a failed conversion does not throw and the path is used as it was
    // given. Otherwise a relative path is made absolute, so it no longer depends on the working
    // directory.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    document_.SetPathName(error ? path : absolute.string());
    view_->ShowDocumentFile();
    RefreshCommandStates();
}

void CMainFrame::OpenDocumentOnceShown(const std::string& path) {
    // Half a second is far beyond a first paint; a window that is minimised or on another desktop
    // waits no longer than that.
    constexpr int kLatestOpenMs = 500;
    // The viewport is watched because a scroll area's contents are painted there. The helper owns
    // a copy of the path and deletes itself, so nothing has to be kept here.
    new AfterFirstPaint(view_->viewport(), kLatestOpenMs, [this, path] { OpenDocument(path); });
}

void CMainFrame::ShowPastedImage(const std::string& name) {
    assert(IsPastedImagePath(name));
    // The name is set as it is. OpenDocument would treat it as a relative path and put the working
    // directory in front of it.
    document_.SetPathName(name);
    view_->ShowDocumentFile();
    RefreshCommandStates();
}

void CMainFrame::DocumentShown(const std::string& path) {
    // The folder is read and the neighbours are asked for once the present event is over, so the show
    // itself paints first.
    if (!prefetchQueued_) {
        // Several shows within one event queue a single run; PrefetchNeighbours clears the flag
        // when that run comes.
        prefetchQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The position comes first because it reads a folder that is marked for a rescan.
                // Until then Peek may find no neighbours for the prefetch.
                ShowListPosition();
                PrefetchNeighbours();
            },
            Qt::QueuedConnection);
    }
    // A pasted image has no file to open again later, so it stays out of the recent files.
    if (IsPastedImagePath(path)) return;
    recent_.Add(path);  // stored when the window closes
    RebuildRecentMenu();
}

DisplayRequest CMainFrame::NextDisplayRequest() const {
    // What InstallImage will find for a new file: a window without Lock Zoom starts it at 100 %, a
    // fullscreen step asks for the fit (PrepareRefit), Lock Zoom keeps its fit or factor.
    const ViewerState& state = TheViewerState();
    DisplayRequest request;
    // With Lock Zoom a negative lockedZoom is a fit code and is passed on as it is, to be worked
    // out for the new image. Otherwise the current factor applies, so an image viewed at 0.5 is
    // followed by one at 0.5.
    if (state.lockZoom)
        request.zoom = state.lockedZoom < 0 ? state.lockedZoom : state.zoom;
    else
        request.zoom = state.fullscreen ? kFitScreen : 1.0f;
    // The fit is worked out against the space the image will get: the whole screen in fullscreen,
    // else the work area.
    const QSize area = state.fullscreen ? ScreenSize() : WorkArea();
    request.areaWidth = area.width();
    request.areaHeight = area.height();
    request.fullscreen = state.fullscreen;
    request.fitWidthFactor = FitWidthFactor();
    request.fitHeightFactor = FitHeightFactor();
    request.colourManagement = ReadFlagSetting("ColourManagement");
    return request;
}

void CMainFrame::PrefetchNeighbours() {
    // Cleared before anything else, including the early return, or later shows would not queue a
    // run again.
    prefetchQueued_ = false;
    const ViewerState& state = TheViewerState();
    const std::string& shown = state.currentPath;
    // With no file, a pasted image or the setting switched off there are no neighbours to prepare,
    // and what was prepared before is dropped.
    if (!fileList_ || shown.empty() || IsPastedImagePath(shown) || !ReadFlagSetting("PrefetchImages")) {
        prefetch_->Clear();
        return;
    }
    using Step = ImageFileList::Step;
    const bool random = travel_ == Step::NextRandom || travel_ == Step::PreviousRandom;
    const bool backwards = travel_ == Step::Previous || travel_ == Step::PreviousRandom;
    const Step forth = random ? Step::NextRandom : Step::Next;
    const Step back = random ? Step::PreviousRandom : Step::Previous;
    std::vector<std::string> paths;
    // The neighbour in the direction of travel comes first. After Previous the order is Previous,
    // Next; after Random it is NextRandom, PreviousRandom.
    for (const Step step : {backwards ? back : forth, backwards ? forth : back}) {
        const std::string path = fileList_->Peek(step);
        // In a folder with one image a step can lead back to the image already shown, and an entry
        // can be an image list, which has no pixels to decode; both are left out.
        if (!path.empty() && path != shown && !IsImageListPath(path)) paths.push_back(path);
    }
    prefetch_->Want(paths, NextDisplayRequest());
}

void CMainFrame::OpenImageList(const std::string& path) {
    if (fileList_) fileList_->LoadList(path);
    // Posted rather than called, so the first entry opens once the present event is over, from the
    // list loaded above.
    PostViewerCommand(Cmd::First, 0);
}

void CMainFrame::SetCurrentFile(const std::string& path) {
    if (fileList_) fileList_->SetCurrentFile(path);
}

void CMainFrame::ShowListPosition() {
    // A file opened from the command line, through Open or by a drop leaves its folder marked for
    // reading at the next step; it is read now, so the pane counts the file at once.
    if (fileList_) fileList_->RescanIfMarked();
    SetPaneText(kPanePosition, Q(PositionText(ListIndex(), ListCount())));
}

int CMainFrame::ListCount() const { return fileList_ ? fileList_->Count() : 0; }
// The interface counts from 0 and the pane from 1: index 0 is shown as 1, and both a missing list
// and an index of -1 give 0.
int CMainFrame::ListIndex() const { return fileList_ ? fileList_->CurrentIndex() + 1 : 0; }
bool CMainFrame::ListSpansSeveralFolders() const { return fileList_ && fileList_->SpansSeveralFolders(); }

void CMainFrame::OpenFile(const std::string& path) {
    // A step that found nothing passes an empty path, so the callers need no check of their own
    // and the shown image stays.
    if (path.empty()) return;
    // An image list is not shown itself: it replaces the file list, and its first entry is opened
    // through this same method. The fit is requested before that, as for any other step.
    if (IsImageListPath(path)) {
        if (fileList_) fileList_->LoadList(path);
        PrepareRefit();
        OpenFile(fileList_ ? fileList_->First() : std::string());
        RefitAfterNavigation();
        return;
    }
    // The file is reported and not opened in this case, but the position pane is still brought up
    // to date below.
    if (IsTimestampInvalid(path))
        prompts_.error(QStringLiteral("Invalid file timestamp"));
    else
        OpenDocument(path);
    SetPaneText(kPanePosition, Q(PositionText(ListIndex(), ListCount())));
}

void CMainFrame::PrepareRefit() {
    ViewerState& state = TheViewerState();
    // Lock Zoom is left out because it keeps its own fit or factor from image to image.
    if (state.fullscreen && !state.lockZoom) state.zoom = kFitScreen;
}

void CMainFrame::RefitAfterNavigation() {
    // In fullscreen every step shows its image fitted to the screen. PrepareRefit set the fit request
    // before the step, so a newly opened image was installed fitted already; only when nothing was
    // installed is the request still pending, and the shown image is installed again.
    ViewerState& state = TheViewerState();
    if (state.fullscreen && state.zoom < 0) view_->ShowDocumentFile();
}

void CMainFrame::Flash() {
    ++flashCount_;
    QApplication::alert(this);
}

void CMainFrame::SignalWrap(const QString& text) {
    // The flash reaches a window in the background only; the note is what the user looking at the
    // window sees.
    Flash();
    ShowCue(text);
}

void CMainFrame::ConfirmFileTransfer(const QString& text) {
    if (!TheViewerState().fullscreen) Flash();
    ShowCue(text);
}

void CMainFrame::ShowCue(const QString& text) {
    // The label is made at the first cue and reused afterwards. It is a child of the frame, like
    // the view, so the view's geometry can be used for placing it without conversion.
    if (!cue_) {
        cue_ = new QLabel(this);
        cue_->setObjectName(QStringLiteral("transferCue"));
        // Clicks and drags pass through the note to the image beneath it.
        cue_->setAttribute(Qt::WA_TransparentForMouseEvents);
        cue_->setStyleSheet(QStringLiteral(
            "QLabel { background: rgba(20, 20, 20, 210); color: white; padding: 8px 14px; border-radius: 6px; }"));
        cueTimer_ = new QTimer(this);
        cueTimer_->setSingleShot(true);
        connect(cueTimer_, &QTimer::timeout, cue_, &QWidget::hide);
    }
    cue_->setText(text);
    // The size must be settled before the move, which computes the position from it.
    cue_->adjustSize();
    // Centred near the bottom of the image area, over whatever is shown.
    const QRect area = view_->geometry();
    // In an area 800 wide starting at 0, the centre is at 399, so a note 200 wide begins at 299.
    // Its lower edge stays 24 pixels above the bottom.
    cue_->move(area.center().x() - cue_->width() / 2, area.bottom() - cue_->height() - 24);
    cue_->show();
    cue_->raise();
    // Starting a running timer begins its time again, so a second note stays up for its full 1.8
    // seconds.
    cueTimer_->start(1800);
}

QString CMainFrame::CueText() const { return cue_ ? cue_->text() : QString(); }
bool CMainFrame::CueVisible() const { return cue_ && cue_->isVisible(); }

void CMainFrame::Navigate(Cmd id) {
    ViewerState& state = TheViewerState();
    ImageFileList* list = fileList_.get();
    bool wrapped = false;
    // The two refresh commands do not step to another image. Refresh requests the fit itself
    // further down, once it is certain that a file is shown.
    if (id != Cmd::Refresh && id != Cmd::RefreshList) PrepareRefit();
    // Set before any image opens, since the prefetch queued by the show reads it to choose which
    // neighbour comes first.
    travel_ = TravelOf(id, travel_);
    switch (id) {
    case Cmd::First: {
        const std::string path = list ? list->First() : std::string();
        // The message is for the user; OpenFile then ignores the empty path, so the image on
        // screen stays.
        if (path.empty()) prompts_.error(QStringLiteral("No image to show"));
        OpenFile(path);
        RefitAfterNavigation();
        return;
    }
    case Cmd::Last:
        OpenFile(list ? list->Last() : std::string());
        RefitAfterNavigation();
        return;
    case Cmd::NextOrFrame:
        // With nothing shown there is no position to step from, so the key opens the bookmark
        // instead.
        if (!FileShown()) {
            OpenLastBookmark();
            return;
        }
        // While an animation is paused the key advances it by one frame and the file stays.
        // NextImage enters below this test and so goes to the next file in any case.
        if (state.animationPresent && state.animationPaused) {
            PostViewerCommand(Cmd::NextFrame, 0);
            return;
        }
        [[fallthrough]];
    case Cmd::NextImage:
        OpenFile(list ? list->Next(wrapped) : std::string());
        RefitAfterNavigation();
        // The list sets the flag when the step passed its end. The note comes after the image has
        // opened, so it lies over the new one.
        if (wrapped) SignalWrap(QStringLiteral("Wrapped to the first image"));
        return;
    case Cmd::Previous:
        OpenFile(list ? list->Previous(wrapped) : std::string());
        RefitAfterNavigation();
        if (wrapped) SignalWrap(QStringLiteral("Wrapped to the last image"));
        return;
    case Cmd::PaddleNext:
        // The paddles reuse the plain step with all its special cases and then scroll the view.
        Navigate(Cmd::NextOrFrame);
        view_->ScrollToTopRight();
        return;
    case Cmd::PaddlePrevious:
        Navigate(Cmd::Previous);
        view_->ScrollToTopRight();
        return;
    case Cmd::Random:
    case Cmd::PreviousRandom:
        if (!FileShown()) {
            OpenLastBookmark();
            return;
        }
        if (list) OpenFile(id == Cmd::Random ? list->NextRandom() : list->PreviousRandom());
        RefitAfterNavigation();
        return;
    case Cmd::Refresh:
        if (!FileShown()) return;
        if (state.fullscreen && !state.lockZoom) state.zoom = kFitScreen;
        // A paused animation runs again after the reload instead of standing still at its first
        // frame.
        state.animationPaused = 0;
        view_->Reload();
        return;
    case Cmd::RefreshList:
        // This just marks the folder; it is read at the next step or by RescanIfMarked.
        if (FileShown() && list) list->MarkForRescan();
        return;
    default: return;
    }
}

void CMainFrame::OpenLastBookmark() {
    const std::string path = ReadBookmark();
    if (path.empty()) return;
    if (IsReadableFile(path)) {
        PrepareRefit();
        OpenFile(path);
        RefitAfterNavigation();
        return;
    }
    // The file may be missing for a while, for example on a drive that is not mounted, so the
    // bookmark is cleared only after a Yes.
    if (prompts_.question(QStringLiteral("Bookmark was not found, clear the bookmark?"))) WriteBookmark("");
}

void CMainFrame::ClearRecentFiles() {
    recent_.Write();
    if (!DeleteStoredRecentFiles()) prompts_.error(QStringLiteral("Could not clear the recent file list"));
    recent_.Read();  // a fresh list reads the (now empty) store
    recentMenuRemoved_ = true;
    RebuildRecentMenu();
}

void CMainFrame::OpenWithDialog() {
    LeaveFullscreen();
    QStringList filters;
    for (const std::string& entry : QtFiltersFromPipeText(OpenFilter())) filters << Q(entry);
    // The dialog starts beside the file shown, where the next file to open most likely is.
    const std::string& shown = TheViewerState().currentPath;
    // A pasted image has no folder of its own, so the dialog gets no starting folder in that case.
    const QString folder =
        shown.empty() || IsPastedImagePath(shown) ? QString() : QFileInfo(Q(shown)).absolutePath();
    const QString chosen = prompts_.openFile(filters, folder);
    if (chosen.isEmpty()) return;
    // The chosen file may lie in another folder. The mark is set after the dialog, so a cancelled
    // one does not cause the folder to be read again.
    if (fileList_) fileList_->MarkForRescan();
    OpenFile(chosen.toStdString());
}

void CMainFrame::DropPaths(const QStringList& paths) {
    activateWindow();
    for (const QString& candidate : paths) {
        const std::string path = candidate.toStdString();
        // Of several dropped files the first one that can be opened is taken: with a text file
        // before a photo, the text file is passed over and the photo opens.
        if (!IsOpenableExtension(path)) continue;
        if (IsImageListPath(path)) {
            if (fileList_) fileList_->LoadList(path);
            const std::string first = fileList_ ? fileList_->First() : std::string();
            if (first.empty())
                prompts_.error(QStringLiteral("No image to show"));
            else
                OpenFile(first);
        } else {
            if (fileList_) fileList_->MarkForRescan();
            OpenDocument(path);
            SetPaneText(kPanePosition, Q(PositionText(ListIndex(), ListCount())));
        }
        // The remaining paths are ignored, since the window shows a single image.
        break;
    }
    RefreshCommandStates();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // A drag without URLs is not accepted, and Qt then sends no drop for it.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Links to other places are left out. If nothing local remains, DropPaths still brings the
    // window to the front.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    DropPaths(paths);
}

void CMainFrame::LaunchCompanion(const char* name, bool withCurrentFile) {
    LeaveFullscreen();
    const QString program = Q(ProgramFolder()) + QLatin1Char('/') + Q(name);
    const QFileInfo info(program);
    // Tested before starting, so a companion that is missing or not executable gets the message at
    // once.
    if (!info.isFile() || !info.isExecutable()) {
        prompts_.error(QStringLiteral("Could not launch %1").arg(Q(name)));
        return;
    }
    // Arguments go to the program as a list without a shell, so spaces and quotes in a file name
    // need no escaping.
    QStringList arguments;
    const std::string& current = TheViewerState().currentPath;
    // "--": a file whose name starts with "-" is not taken for a switch.
    if (withCurrentFile && !current.empty()) arguments << QStringLiteral("--") << Q(current);
    if (!QProcess::startDetached(program, arguments))
        prompts_.error(QStringLiteral("Could not launch %1").arg(Q(name)));
}

void CMainFrame::SaveImageDialog(bool fromSourceFolder) {
    LeaveFullscreen();
    if (!view_ || !view_->HasPixels()) return;
    // A copy, so the start folder and the suggested name come from one path even though the dialog
    // runs an event loop of its own.
    const std::string current = TheViewerState().currentPath;
    QStringList filters;
    for (const std::string& entry : QtFiltersFromPipeText(SaveFilter())) filters << Q(entry);
    // Counts from 1, as the save prompt expects. The prompt replaces it with the user's choice,
    // which is stored for the next save.
    int filter = ReadIntSetting("SaveFilterIndex");
    const QString folder = fromSourceFolder ? Q(SaveStartFolder(current)) : QString();
    const QString chosen = prompts_.saveFile(filters, folder, Q(SaveInitialName(current)), filter);
    if (chosen.isEmpty()) return;
    WriteSettingInt("SaveFilterIndex", filter);
    // The final name is settled first, so the overwrite question is about the file that will be
    // written.
    const std::string path = CompleteSaveName(chosen.toStdString(), filter);
    if (QFileInfo::exists(Q(path)) && !prompts_.question(Q(kOverwriteQuestion))) return;

    // No return may come between this and restoreOverrideCursor, or the busy cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const char* message = nullptr;
    {
        // The animation (if any) must not compose a frame onto the pixels while they are encoded.
        ViewerState& state = TheViewerState();
        // The block ends the lock before the error prompt, so the animation is not held up while a
        // message box is open.
        std::lock_guard guard(state.lock);
        message = SaveImageAs(view_->Pixels(), DecodeFacts::IsSet(state.hasAlpha), path, filter);
    }
    QApplication::restoreOverrideCursor();
    if (message) prompts_.error(Q(message));
    // Refusals before any writer ran leave the recent files alone.
    if (message && (std::string_view(message) == kUnknownExtensionMessage ||
                    std::string_view(message) == kIconTooBigMessage))
        return;
    recent_.Add(path);
    RebuildRecentMenu();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The wishes are stored, not the bars' visibility, so closing the window from fullscreen does
    // not save both bars as hidden.
    WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "ToolbarVisible", toolbarWanted_ ? "true" : "false");
    WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "StatusVisible", statusWanted_ ? "true" : "false");
    recent_.Write();
    QMainWindow::closeEvent(event);
}

}  // namespace brivel
