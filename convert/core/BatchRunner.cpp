/*
 * Runs one viewer process per queued path and reports the results as signals in queue order. Start
 * takes over the request and StartMore takes up files while a slot is free; TakeUp logs a skip or
 * launches a viewer, whose signals come back to OnViewerEnded or OnStartFailure. Those close the
 * item, Flush emits the lines that are due, and FinishWhenDone ends the run once no viewer is
 * active.
 */
#include "BatchRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>
#include <QStringList>

namespace brivel::convert {
namespace {

// lstat looks at the link itself, so a dangling symbolic link still counts as an existing output.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The size of a regular file, or 0.
std::uint64_t FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString PathArgument(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {}

BatchRunner::~BatchRunner() {
    // Viewers still running when the converter goes away are ended, not left behind.
    for (Item& item : items_)
        if (item.process) {
            // Disconnected first, because waitForFinished can emit finished, and OnViewerEnded
            // would then start further viewers during destruction.
            item.process->disconnect(this);
            item.process->kill();
            item.process->waitForFinished(1000);
        }
}

void BatchRunner::Start(RunRequest request) {
    if (running_) return;
    request_ = std::move(request);
    // With 0 jobs StartMore would launch nothing and the run would never end.
    request_.jobs = std::max(1, request_.jobs);
    items_.clear();
    // Room for the whole queue keeps push_back from moving the items, so an Item reference stays
    // valid during the run.
    items_.reserve(request_.queue.size());
    flushed_ = 0;
    active_ = 0;
    stopRequests_ = 0;
    startFailed_ = false;
    converted_ = 0;
    failed_ = 0;
    running_ = true;
    StartMore();
    // Needed when no viewer was launched, as with an empty queue or one where every file is
    // skipped: no process signal would come to end the run.
    FinishWhenDone();
}

void BatchRunner::Stop() {
    if (!running_) return;
    ++stopRequests_;
    if (stopRequests_ >= 2)
        for (Item& item : items_)
            if (item.process) item.process->kill();
    FinishWhenDone();
}

// Compares both paths of the item with both paths of each running one. While a.png is being
// converted to a.webp, a queued a.webp has to wait. Empty outputs are left out, or any two
// rotations would seem to share a path.
bool BatchRunner::SharesPathWithRunning(const Item& item) const {
    for (const Item& other : items_) {
        if (!other.process) continue;
        for (const std::string* mine : {&item.input, &item.output})
            if (!mine->empty() && (*mine == other.input || *mine == other.output)) return true;
    }
    return false;
}

void BatchRunner::StartMore() {
    while (running_ && stopRequests_ == 0 && !startFailed_ && items_.size() < request_.queue.size() &&
           active_ < request_.jobs) {
        // The size of items_ is also the index of the next queue entry. A file that must wait is
        // dropped here and built again from the same entry when a viewer ends.
        Item next;
        next.input = request_.queue[items_.size()];
        if (request_.kind == RunKind::Convert) next.output = OutputPathFor(next.input, request_.options.targetExtension);
        // Files are taken up in queue order: one that must wait for a running file holds the rest.
        if (SharesPathWithRunning(next)) return;
        items_.push_back(std::move(next));
        TakeUp(items_.size() - 1);
    }
}

void BatchRunner::TakeUp(std::size_t index) {
    Item& item = items_[index];
    item.lines.push_back(ProcessingLine(item.input));
    if (request_.kind != RunKind::Convert) {
        const RotateKind rotate = request_.kind == RunKind::AutoRotate ? RotateKind::AutoRotate : RotateKind::Landscape;
        Launch(index, RotateArguments(rotate, item.input));
        return;
    }
    // Decided at take-up, not when the run starts, so outputs of earlier files count. With a.png
    // and a.jpg both going to a.webp and no overwrite, the second waits for the first and is
    // skipped if that one wrote the file.
    const SkipReason skip = SkipDecision(item.input, item.output, Exists(item.output), request_.options.overwrite);
    if (skip != SkipReason::None) {
        item.lines.push_back(SkippingLine(item.output));
        item.done = true;
        Flush();
        return;
    }
    // An existing output is not deleted here: with Overwrite the viewer gets "-overwrite" and replaces
    // it only with a complete new file.
    Launch(index, ConvertArguments(request_.options, item.input, item.output));
}

void BatchRunner::Launch(std::size_t index, const std::vector<std::string>& arguments) {
    // Checked before a process is created, so that the message can carry the system's own error
    // code and text.
    if (::access(request_.viewerPath.c_str(), X_OK) != 0) {
        const int error = errno;
        OnStartFailure(index, error, std::strerror(error));
        return;
    }
    auto* process = new QProcess(this);
    items_[index].process = process;
    // Counted before start(), so either handler can lower it whenever its signal arrives.
    ++active_;
    QStringList list;
    for (const std::string& argument : arguments) list << PathArgument(argument);
    process->setProgram(PathArgument(request_.viewerPath));
    process->setArguments(list);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The viewer's one line about a failure goes where the converter's own messages go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The lambda keeps the index; items_ is cleared only by Start, which does nothing while a run
    // is going on.
    connect(process, &QProcess::finished, this,
            [this, index](int exitCode, QProcess::ExitStatus status) { OnViewerEnded(index, exitCode, status); });
    connect(process, &QProcess::errorOccurred, this, [this, index, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) OnStartFailure(index, static_cast<int>(error), process->errorString().toStdString());
    });
    // Shows the "Processing: " line before the viewer works, provided all earlier files are done.
    Flush();
    process->start();
}

void BatchRunner::OnViewerEnded(std::size_t index, int exitCode, QProcess::ExitStatus status) {
    Item& item = items_[index];
    if (!item.process || item.done) return;
    item.process->deleteLater();
    item.process = nullptr;
    --active_;
    if (request_.kind == RunKind::Convert) {
        // Only a viewer that ended normally, said it succeeded and left the file has converted it.
        const bool written = status == QProcess::NormalExit && exitCode == 0 && Exists(item.output);
        if (written) {
            item.lines.push_back(WroteLine(item.output, SizePercentage(FileSize(item.output), FileSize(item.input))));
            ++converted_;
        } else {
            item.lines.push_back(FailedToWriteLine(item.output));
            ++failed_;
        }
    }
    item.done = true;
    // The order matters: StartMore may only skip the remaining files, and then no later signal
    // would come, so FinishWhenDone has to follow it.
    Flush();
    StartMore();
    FinishWhenDone();
}

void BatchRunner::OnStartFailure(std::size_t index, int code, const std::string& text) {
    Item& item = items_[index];
    if (item.done) return;
    if (item.process) {
        item.process->deleteLater();
        item.process = nullptr;
        --active_;
    }
    item.done = true;
    // Several viewers may fail to start in one run; only the first failure is announced.
    const bool first = !startFailed_;
    startFailed_ = true;
    Flush();
    if (first) emit startFailed(Text(SystemErrorText(code, text)));
    FinishWhenDone();
}

// Emits lines up to the first unfinished item. If the second of two parallel files ends first, its
// lines are held until the first is done; `emitted` keeps a line from being sent twice.
void BatchRunner::Flush() {
    while (flushed_ < items_.size()) {
        Item& item = items_[flushed_];
        for (; item.emitted < item.lines.size(); ++item.emitted) emit lineLogged(Text(item.lines[item.emitted]));
        if (!item.done) return;
        ++flushed_;
    }
}

void BatchRunner::FinishWhenDone() {
    if (!running_ || active_ > 0) return;
    const bool queueDone = items_.size() == request_.queue.size();
    if (!queueDone && stopRequests_ == 0 && !startFailed_) return;
    Flush();
    // Cleared before the closing signals, so a slot on finished sees an idle runner and can start
    // another run.
    running_ = false;
    if (!startFailed_) {
        emit lineLogged(Text(kFinishedLine));
        if (request_.kind == RunKind::Convert) {
            emit lineLogged(Text(ConvertedLine(converted_)));
            if (failed_ > 0) emit lineLogged(Text(FailedLine(failed_)));
        }
    }
    emit finished();
}

}  // namespace brivel::convert
