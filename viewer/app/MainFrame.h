#pragma once
// The viewer's main window: menus, shortcuts, toolbar and status bar built from the command table,
// the routing of every command, navigation through the file list, drops, the dialogs, bookmarks and
// the recent-file list. The image itself is the view's business.
#include "AnimationClock.h"
#include "CommandBinding.h"
#include "CommandTable.h"
#include "ImageFileList.h"
#include "JoystickPoller.h"
#include "PrefetchCache.h"
#include "RecentFiles.h"
#include "VelloDoc.h"
#include "VelloView.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QTimer;
class QMenu;
class QToolBar;
class QUrl;

namespace brivel {

// The frame's questions and messages, replaceable so that tests answer them without a modal loop.
struct FramePrompts {
    std::function<void(const QString& text)> error;          // message box, error icon
    std::function<bool(const QString& text)> question;       // Yes/No, question icon; true for Yes
    // The Open dialog for one existing file, starting in `folder` (the dialog's own default when empty).
    // Empty when cancelled.
    std::function<QString(const QStringList& filters, const QString& folder)> openFile;
    // Open dialog for existing files starting in `folder`; several may be chosen when `multiple`.
    // The chosen paths in the dialog's order; empty when cancelled.
    std::function<QStringList(const QStringList& filters, const QString& folder, bool multiple)> openFiles;
    // Save dialog: returns the chosen path (empty when cancelled) and the selected filter (1-based).
    std::function<QString(const QStringList& filters, const QString& folder, const QString& name, int& filter)>
        saveFile;
    std::function<void()> about;
    std::function<void(const QString& text)> message;  // message box without an icon
    std::function<void(const QUrl& url)> openUrl;  // in the user's browser (or the URL's own program)
    // The destination of Copy File and Move File: a save-style dialog with this title, opened in
    // `folder` with `name` filled in, that asks nothing itself. Empty when cancelled.
    std::function<QString(const QString& title, const QString& folder, const QString& name)> destination;
};

class CMainFrame : public QMainWindow, public ViewHost {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Runs a command from any source after checking its enabling rule. True when it ran.
    bool RunCommand(Cmd id, long long extra = 0) override;
    // Hands an image command to the view; 1 when the view took it.
    int SendViewCommand(Cmd id, long long extra = 0);
    // Opens a path as the document (the framework's way: no list rescan, added to the recent files).
    // The path is made absolute first: every file the viewer shows is known by its absolute path.
    void OpenDocument(const std::string& path);
    // OpenDocument once the window has painted itself for the first time (or after a short while, for
    // a window that is never exposed), so that its first paint runs while the file decodes.
    void OpenDocumentOnceShown(const std::string& path);
    // The common end of every navigation command.
    void OpenFile(const std::string& path);
    // Shows a pasted image under its made-up name (which is never made absolute: it names no file).
    void ShowPastedImage(const std::string& name);
    // Confirms a finished copy or move: the window flashes (outside fullscreen) and, since a flash
    // shows nothing on the active window, a short note appears over the image for a moment. A step
    // past the end of the list is signalled the same way.
    void ConfirmFileTransfer(const QString& text);
    // The note shown last, and whether it is on screen now.
    [[nodiscard]] QString CueText() const;
    [[nodiscard]] bool CueVisible() const;

    void SetFileList(std::unique_ptr<ImageFileList> list) { fileList_ = std::move(list); }
    [[nodiscard]] ImageFileList* FileList() const { return fileList_.get(); }
    FramePrompts& Prompts() { return prompts_; }

    // The state the enabling rules read. The values kept outside the window (the bookmark and the
    // external commands in the settings store, whether the clipboard holds an image) are read afresh
    // when `readStore` is set, else taken from the last full update.
    [[nodiscard]] CommandContext CurrentContext(bool readStore = true) const;
    // Enables and checks every item, reading the store (before a menu shows).
    void UpdateCommandStates();
    // The same from the state in memory (after each command). Items whose rule reads the store keep
    // their keys working: their rule is checked afresh when they run.
    void RefreshCommandStates();
    [[nodiscard]] QAction* ActionFor(Cmd id) const;
    [[nodiscard]] CVelloView* View() const { return view_; }
    [[nodiscard]] CVelloDoc& Document() { return document_; }
    [[nodiscard]] QString PaneText(int pane) const;
    [[nodiscard]] QToolBar* ToolBar() const { return toolBar_; }
    [[nodiscard]] const RecentFileList& RecentFiles() const { return recent_; }
    [[nodiscard]] QMenu* FileMenu() const { return fileMenu_; }
    [[nodiscard]] int FlashCount() const { return flashCount_; }
    // The neighbouring images prepared ahead of the next step (for tests and benchmarks).
    [[nodiscard]] PrefetchCache& Prefetch() { return *prefetch_; }
    [[nodiscard]] const AnimationClock& Clock() const { return *clock_; }
    // How the view will install the next file it opens, as far as the prefetch needs to know.
    [[nodiscard]] DisplayRequest NextDisplayRequest() const;

    // ViewHost
    void SetPaneText(int pane, const QString& text) override;
    void OpenImageList(const std::string& path) override;
    void SetCurrentFile(const std::string& path) override;
    void SetFullscreen(bool on) override;
    void FitFrameToImage(int displayWidth, int displayHeight) override;
    [[nodiscard]] QSize WorkArea() const override;
    [[nodiscard]] QSize ScreenSize() const override;
    [[nodiscard]] int ListCount() const override;
    [[nodiscard]] int ListIndex() const override;
    [[nodiscard]] bool ListSpansSeveralFolders() const override;
    void DocumentShown(const std::string& path) override;

    // Shows the window maximised (covering the work area also where no window manager maximises it).
    void ShowMaximizedOnScreen();
    // Opens the dropped paths as a drop does: the first supported one wins.
    void DropPaths(const QStringList& paths);
    // The Save as (false) and Save (source folder) (true) dialog.
    void SaveImageDialog(bool fromSourceFolder);

    // Fullscreen on and off as Enter does: fitted to the screen, installed again.
    void ToggleFullscreen();
    void LeaveFullscreen();

signals:
    // A menu item, shortcut or toolbar button asked for a command (before its rule is checked).
    void commandTriggered(Cmd id);
    // A command passed its enabling rule and was carried out, from whatever source it came.
    void commandRan(Cmd id);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void AddMenuItems(QMenu* menu, const MenuItem* items);
    void RebuildRecentMenu();
    void HandleViewerCommand(Cmd id, long long extra);
    // Runs a command through its group's binding, or the frame's own commands. False when neither
    // has it.
    bool RunBoundCommand(Cmd id, long long extra);
    bool RunFrameCommand(Cmd id);
    void Exit();
    void OpenWithDialog();
    void LaunchCompanion(const char* name, bool withCurrentFile);
    void SetFitCode(float code);
    void Navigate(Cmd id);
    void PrepareRefit();
    void RefitAfterNavigation();
    void OpenLastBookmark();
    // After an image was shown: asks the prefetch for the next image in the direction of travel and
    // the one behind (or for nothing, when "PrefetchImages" is off).
    void PrefetchNeighbours();
    void ClearRecentFiles();
    void Flash();
    // The list went past its end: a flash and a short note over the image.
    void SignalWrap(const QString& text);
    // A short note centred near the bottom of the image area, gone after a moment.
    void ShowCue(const QString& text);
    // The list position of the shown file in its pane, reading a marked folder first.
    void ShowListPosition();
    // "name - Brivel Viewer" for the file or pasted image shown.
    void UpdateWindowTitle();
    // The text a command's menu item shows before anything changes it.
    [[nodiscard]] static QString MenuTextOf(const CommandInfo& command);
    void RefreshExternalMenuTexts();
    [[nodiscard]] bool FileShown() const;

    CVelloDoc document_;
    CVelloView* view_ = nullptr;
    std::unique_ptr<ImageFileList> fileList_;
    FramePrompts prompts_;
    std::map<Cmd, QAction*> actions_;
    std::map<Cmd, CommandHandler> handlers_;  // from the command groups
    std::map<int, QLabel*> panes_;
    QToolBar* toolBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* recentAnchor_ = nullptr;  // the item after the recent files (Clear Recent Files)
    std::vector<QAction*> recentActions_;
    bool recentMenuRemoved_ = false;
    RecentFileList recent_;
    bool toolbarWanted_ = false;  // the bars' visibility outside fullscreen
    bool statusWanted_ = true;
    bool wasMaximized_ = true;
    int flashCount_ = 0;
    QLabel* cue_ = nullptr;
    QTimer* cueTimer_ = nullptr;
    mutable bool storedBookmark_ = false;
    mutable bool storedClipboardBitmap_ = false;
    mutable std::array<bool, 19> storedExternal_{};
    std::unique_ptr<PrefetchCache> prefetch_;
    ImageFileList::Step travel_ = ImageFileList::Step::Next;  // the direction of the last step
    bool prefetchQueued_ = false;
    // The animation clock runs as long as the frame: it is stopped and joined before the frame (its
    // target) goes away.
    SteadyClockTime clockTime_;
    std::unique_ptr<AnimationClock> clock_;
    std::unique_ptr<JoystickPoller> joystick_;  // the gamepad thread; stopped first when the frame goes
};

}  // namespace brivel
