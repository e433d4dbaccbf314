#pragma once
// The neighbouring images, decoded ahead of the step to them on a worker thread, each with its
// display image made for the zoom the view will use, so that the step only swaps blocks and paints.
//
// A prepared image is a cache, not another way of loading: it holds exactly what the view's own load
// of the file gives (DecodeStillFile decides which files qualify and leaves every other file to the
// view), and a file that changed on disk since it was read is not handed out.
//
// Threads: the worker reads files and writes only into its private records; it never touches the
// viewer's state. Everything else is called on the user-interface thread.
//
// Ownership: a prepared block belongs to the cache until Take hands its record out; from then on the
// caller owns it (the view takes the pixels over). Records the cache drops are freed by the cache.
#include "DisplayColours.h"
#include "DisplayImage.h"
#include "StillDecode.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brivel {

// How the view will install the next file it opens: what it will find in the viewer state then.
struct DisplayRequest {
    float zoom = 1.0f;  // a factor, or a fit request (negative) turned into one against the area
    double areaWidth = 0;
    double areaHeight = 0;
    bool fullscreen = false;
    double fitWidthFactor = 0.97;
    double fitHeightFactor = 0.9;
    bool colourManagement = true;  // convert the display image from the file's profile
    bool operator==(const DisplayRequest&) const = default;
};

// The zoom factor an image of this size gets under the request.
[[nodiscard]] float ZoomFactorFor(const DisplayRequest& request, int width, int height);

// A display image made ahead of time for one zoom factor and one colour set-up.
struct PreparedDisplay {
    QImage image;  // as MakeDisplayImage makes it, colours converted; no device pixel ratio set
    int contentWidth = 0;  // the scaled width, before the padding to a multiple of 4
    float zoom = 0;
    bool colourManagement = true;
    std::uint64_t colourTarget = 0;  // ScreenProfileGeneration() when it was made
};

struct PreparedImage {
    std::string path;
    StillImage still;
    // The conversion of the file's profile (made only with colour management on; null: none).
    std::shared_ptr<const DisplayTransform> colours;
    std::shared_ptr<PreparedDisplay> display;  // null when it could not be made
};

class PrefetchCache {
public:
    // What the worker calls; replaceable for tests.
    struct Hooks {
        std::function<StillOutcome(const std::string& path, StillImage& image,
                                   const std::atomic<bool>* cancel)>
            decode;
        DisplayScalers scalers;
        // Bytes the system can still give; images beyond the first are prepared only while it exceeds
        // twice their size.
        std::function<std::uint64_t()> availableMemory;
    };
    // The project's hooks: DecodeStillFile, the given scalers, the kernel's MemAvailable.
    [[nodiscard]] static Hooks DefaultHooks(DisplayScalers scalers);

    explicit PrefetchCache(Hooks hooks);
    ~PrefetchCache();  // Stop()
    PrefetchCache(const PrefetchCache&) = delete;
    PrefetchCache& operator=(const PrefetchCache&) = delete;

    // The paths to have ready, the most wanted first (at most two are kept: the next image in the
    // direction of travel, then the one behind). Everything else is dropped; work on a path no longer
    // wanted is cancelled.
    void Want(const std::vector<std::string>& paths, const DisplayRequest& request);
    // The prepared record of the path, when it is ready and the file is unchanged on disk. When the
    // worker is preparing exactly this path, waits for it (it started earlier than a load could);
    // otherwise cancels whatever the worker does, so the caller's own load has the machine, and
    // returns null.
    [[nodiscard]] std::unique_ptr<PreparedImage> Take(const std::string& path);
    // Drops every record and all work.
    void Clear();
    // Ends the worker (waiting for it) and frees every record. Nothing runs after this.
    void Stop();

    struct Counters {
        int prepared = 0;   // records made
        int cancelled = 0;  // pieces of work given up because the user moved past them
        int hits = 0;       // Take found a ready, unchanged record
        int waited = 0;     // Take waited for the record being made
        int stale = 0;      // Take found a record of a file that changed since
        int misses = 0;     // Take found nothing
    };
    [[nodiscard]] Counters Stats() const;
    // True when no work is queued or running (for tests and benchmarks).
    [[nodiscard]] bool Idle() const;
    // The paths with a ready record, for tests.
    [[nodiscard]] std::vector<std::string> ReadyPaths() const;

private:
    void Run();
    // The next wanted path without a record, not given up, that memory allows; empty when none.
    [[nodiscard]] std::string NextJob() const;
    [[nodiscard]] bool IsWanted(const std::string& path) const;
    std::unique_ptr<PreparedImage> Prepare(const std::string& path, const DisplayRequest& request);

    Hooks hooks_;
    mutable std::mutex lock_;
    std::condition_variable work_;  // the worker waits here for something to do
    std::condition_variable done_;  // Take waits here for the work on its path
    std::vector<std::string> wanted_;
    DisplayRequest request_;
    std::vector<std::unique_ptr<PreparedImage>> ready_;
    std::set<std::string> givenUp_;  // left to the view's own load until the wanted paths change
    std::string current_;            // the path the worker is preparing
    std::atomic<bool> cancel_{false};
    bool stopping_ = false;
    Counters counters_;
    std::thread worker_;
};

}  // namespace brivel
