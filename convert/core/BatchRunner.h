#pragma once
// A run of the batch converter: the viewer is started once per queued file, up to `jobs` at a time,
// and the outcome of each file is logged in queue order. Qt Core only (QProcess), so the rules of a
// run are tested without any window.
#include <QObject>
#include <QProcess>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "ConvertRules.h"

namespace brivel::convert {

enum class RunKind { Convert, AutoRotate, Landscape };

struct RunRequest {
    RunKind kind = RunKind::Convert;
    std::vector<std::string> queue;  // the paths, taken as they are when the run starts
    ConvertOptions options;          // for Convert runs
    int jobs = 1;                    // viewers at once; 1 runs the files strictly one after another
    std::string viewerPath;
};

// Idle -> Running -> (Stop) Finishing -> Idle. A run writes "Processing: " for each file it takes up
// and, for conversions, "Skipping: ", "Wrote: " or "Failed to write: "; at the end "Finished!" and
// the counts. Files that share a path (the same input twice, one's output another's input) never run
// at the same time, so with several jobs every file sees what it would see one at a time.
class BatchRunner : public QObject {
    Q_OBJECT

public:
    explicit BatchRunner(QObject* parent = nullptr);
    ~BatchRunner() override;
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Starts a run; ignored while one is going on.
    void Start(RunRequest request);
    // The first Stop starts no further file and lets the running ones finish; a second one also ends
    // the running viewers (a viewer that hangs), which then count as failed.
    void Stop();

    [[nodiscard]] bool IsRunning() const { return running_; }
    [[nodiscard]] int StopRequests() const { return stopRequests_; }
    [[nodiscard]] int ConvertedCount() const { return converted_; }
    [[nodiscard]] int FailedCount() const { return failed_; }

signals:
    void lineLogged(const QString& line);
    // The viewer could not be started: the "System Error" text. The run then ends without its closing
    // lines, once the viewers already running have finished.
    void startFailed(const QString& message);
    void finished();

private:
    struct Item {
        std::string input;
        std::string output;  // conversions only
        std::vector<std::string> lines;
        std::size_t emitted = 0;
        bool done = false;
        QProcess* process = nullptr;
    };

    void StartMore();
    [[nodiscard]] bool SharesPathWithRunning(const Item& item) const;
    void TakeUp(std::size_t index);
    void Launch(std::size_t index, const std::vector<std::string>& arguments);
    void OnViewerEnded(std::size_t index, int exitCode, QProcess::ExitStatus status);
    void OnStartFailure(std::size_t index, int code, const std::string& text);
    void Flush();
    void FinishWhenDone();

    RunRequest request_;
    std::vector<Item> items_;  // the files taken up so far, in queue order
    std::size_t flushed_ = 0;  // items before this one have written all their lines
    int active_ = 0;           // viewers running
    bool running_ = false;
    int stopRequests_ = 0;
    bool startFailed_ = false;
    int converted_ = 0;
    int failed_ = 0;
};

}  // namespace brivel::convert
