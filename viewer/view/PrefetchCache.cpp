/*
 * Prepares the next images on one worker thread and hands them over as finished records. Want
 * replaces the list of wishes and wakes the worker; Run picks a path through NextJob, lets Prepare
 * decode and scale it without the lock, and files the result in ready_, from where Take removes
 * it. lock_ guards the lists, the current path and the counters, while the atomic cancel_ is also
 * read by Prepare without it. Work is abandoned by setting cancel_, which the worker resets only
 * when it starts a new job.
 */
#include "PrefetchCache.h"

#include "ScreenProfile.h"
#include "ZoomMath.h"

#include <algorithm>

namespace brivel {

float ZoomFactorFor(const DisplayRequest& request, int width, int height) {
    // Zero counts as a factor too; only negative values go on to be fitted to the area.
    if (request.zoom >= 0) return request.zoom;
    return FitFactor({request.zoom, width, height, request.areaWidth, request.areaHeight, request.fullscreen,
                      request.fitWidthFactor, request.fitHeightFactor});
}

PrefetchCache::Hooks PrefetchCache::DefaultHooks(DisplayScalers scalers) {
    Hooks hooks;
    hooks.decode = [](const std::string& path, StillImage& image, const std::atomic<bool>* cancel) {
        return DecodeStillFile(path, image, cancel);
    };
    hooks.scalers = std::move(scalers);
    hooks.availableMemory = [] { return AvailableMemoryBytes(); };
    return hooks;
}

PrefetchCache::PrefetchCache(Hooks hooks) : hooks_(std::move(hooks)) {
    // Started in the body, when the members Run uses have been constructed.
    worker_ = std::thread([this] { Run(); });
}

PrefetchCache::~PrefetchCache() {
    Stop();
}

// Both conditions are signalled because the worker may sleep on one and Take on the other. The
// join happens without lock_, which the worker needs to finish its round. A second call finds
// nothing to join, so the destructor may follow an explicit Stop.
void PrefetchCache::Stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        cancel_ = true;
        wanted_.clear();
    }
    work_.notify_all();
    done_.notify_all();
    if (worker_.joinable()) worker_.join();
    std::lock_guard guard(lock_);
    ready_.clear();
}

// The caller must hold lock_.
bool PrefetchCache::IsWanted(const std::string& path) const {
    return std::find(wanted_.begin(), wanted_.end(), path) != wanted_.end();
}

void PrefetchCache::Want(const std::vector<std::string>& paths, const DisplayRequest& request) {
    std::vector<std::unique_ptr<PreparedImage>> dropped;
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        std::vector<std::string> wanted;
        for (const std::string& path : paths)
            if (!path.empty() && std::find(wanted.begin(), wanted.end(), path) == wanted.end() &&
                wanted.size() < 2)
                wanted.push_back(path);
        // The same wish again (the view shows the same image anew, or the next frame) changes nothing.
        if (wanted == wanted_ && request == request_) return;
        // Display images made for another zoom would be made again at the install; their files are
        // read again instead, on the worker.
        const bool requestChanged = !(request == request_);
        if (requestChanged) std::swap(dropped, ready_);
        wanted_ = std::move(wanted);
        request_ = request;
        // A changed wish gives files that failed before another try.
        givenUp_.clear();
        for (auto& record : ready_)
            if (!IsWanted(record->path)) dropped.push_back(std::move(record));
        // The loop above moved unwanted records out and left null pointers, which must go before
        // other code reads a path through them.
        std::erase(ready_, nullptr);
        // A job on a path still wanted is cancelled too when the request changed, since the worker
        // copied the old one. The path stays in wanted_, so NextJob offers it again.
        if (!current_.empty() && (requestChanged || !IsWanted(current_))) cancel_ = true;
    }
    work_.notify_all();
    // `dropped` frees its blocks here, outside the lock.
}

std::unique_ptr<PreparedImage> PrefetchCache::Take(const std::string& path) {
    std::unique_lock guard(lock_);
    // A cancelled job will not deliver a record, so waiting for it would be pointless.
    if (!current_.empty() && current_ == path && !cancel_) {
        ++counters_.waited;
        done_.wait(guard, [&] { return current_ != path || stopping_; });
    }
    auto it =
        std::find_if(ready_.begin(), ready_.end(), [&](const auto& record) { return record->path == path; });
    if (it == ready_.end()) {
        ++counters_.misses;
        // The user went elsewhere: the worker's present work is not what is asked for now.
        if (!current_.empty()) cancel_ = true;
        // Keeps the worker from starting the second wish while the caller loads. It also makes a
        // repeat of the same list count as new in Want, which would otherwise return early.
        wanted_.clear();
        return nullptr;
    }
    std::unique_ptr<PreparedImage> record = std::move(*it);
    ready_.erase(it);
    std::erase(wanted_, path);  // it is the caller's now; the worker must not make it again
    // The record has already left ready_, so the file can be checked without holding up the
    // worker. The lock is taken again for the counters only.
    guard.unlock();
    const std::optional<FileIdentity> now = IdentityOf(path);
    std::lock_guard again(lock_);
    // A file whose identity can't be read now counts as changed.
    if (!now || !(*now == record->still.identity)) {
        ++counters_.stale;
        return nullptr;  // the record's blocks are freed with it
    }
    ++counters_.hits;
    return record;
}

// Unlike Stop, this leaves the worker running, so a later Want starts work again. The records are
// freed after the lock is released, because `dropped` outlives the guard.
void PrefetchCache::Clear() {
    std::vector<std::unique_ptr<PreparedImage>> dropped;
    {
        std::lock_guard guard(lock_);
        wanted_.clear();
        givenUp_.clear();
        dropped = std::move(ready_);
        ready_.clear();
        if (!current_.empty()) cancel_ = true;
    }
}

PrefetchCache::Counters PrefetchCache::Stats() const {
    std::lock_guard guard(lock_);
    return counters_;
}

// A path given up or held back for lack of memory does not count as queued.
bool PrefetchCache::Idle() const {
    std::lock_guard guard(lock_);
    return current_.empty() && NextJob().empty();
}

std::vector<std::string> PrefetchCache::ReadyPaths() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> paths;
    for (const auto& record : ready_) paths.push_back(record->path);
    return paths;
}

// Needs lock_ held. The first wish skips the memory test; a later one held back stays in wanted_
// and is considered again at the next call.
std::string PrefetchCache::NextJob() const {
    for (std::size_t i = 0; i < wanted_.size(); ++i) {
        const std::string& path = wanted_[i];
        const bool ready =
            std::any_of(ready_.begin(), ready_.end(), [&](const auto& r) { return r->path == path; });
        if (ready || givenUp_.count(path)) continue;
        if (i > 0 && hooks_.availableMemory) {
            // Beyond the next image, only while memory allows another one of the size just made.
            std::uint64_t bytes = 0;
            for (const auto& record : ready_) {
                bytes =
                    std::max<std::uint64_t>(bytes, static_cast<std::uint64_t>(record->still.width) *
                                                       static_cast<std::uint64_t>(record->still.height) * 4);
                if (record->display)
                    bytes += static_cast<std::uint64_t>(record->display->image.sizeInBytes());
            }
            // A ready 6000 x 4000 image takes 96000000 bytes; with a display image of 10000000 the
            // next one needs 212000000 available. With no record ready the sum is 0 and the test
            // passes.
            if (hooks_.availableMemory() < 2 * bytes) continue;
        }
        return path;
    }
    return {};
}

// Runs without lock_, touching only its own record, the hooks and cancel_. Null means cancelled or
// not decoded; a display image that fails merely leaves `display` null, and the decoded pixels are
// still returned.
std::unique_ptr<PreparedImage> PrefetchCache::Prepare(const std::string& path,
                                                      const DisplayRequest& request) {
    auto record = std::make_unique<PreparedImage>();
    record->path = path;
    if (!hooks_.decode || hooks_.decode(path, record->still, &cancel_) != StillOutcome::Decoded)
        return nullptr;
    if (cancel_) return nullptr;
    if (request.colourManagement) record->colours = DisplayTransformFor(record->still.profile);

    // Only borrows the block, which the record keeps owning; `scaled` is the one freed below.
    const PixelImage pixels{record->still.pixels.get(), record->still.width, record->still.height};
    auto display = std::make_shared<PreparedDisplay>();
    display->zoom = ZoomFactorFor(request, pixels.width, pixels.height);
    display->colourManagement = request.colourManagement;
    display->colourTarget = ScreenProfileGeneration();
    PixelImage scaled = ScaleForZoom(pixels, display->zoom, hooks_.scalers);
    const PixelImage& shown = scaled.IsNull() ? pixels : scaled;
    const bool made = !cancel_ && MakeDisplayImage(shown, display->image);
    // Must be read before FreeImage, as `shown` may refer to `scaled`.
    display->contentWidth = shown.width;
    FreeImage(scaled);
    if (made && !cancel_) {
        ConvertDisplayColours(display->image, record->colours.get());
        record->display = std::move(display);
    }
    return cancel_ ? nullptr : std::move(record);
}

void PrefetchCache::Run() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
        const std::string path = NextJob();
        if (path.empty()) {
            // Needs no predicate: the loop tests stopping_ and NextJob again after each wake-up,
            // and both change only under lock_, so no signal is lost.
            work_.wait(guard);
            continue;
        }
        current_ = path;
        // Reset under the same lock that publishes current_, so a leftover cancel can't hit this
        // job and a new one can't be overwritten.
        cancel_ = false;
        // Copied because Want may replace request_ while the lock is released.
        const DisplayRequest request = request_;
        guard.unlock();
        std::unique_ptr<PreparedImage> record = Prepare(path, request);
        guard.lock();
        current_.clear();
        // Tested before the record, so a cancelled path is not put in givenUp_ and can be prepared
        // again.
        if (cancel_ || !IsWanted(path)) {
            ++counters_.cancelled;
        } else if (record) {
            ++counters_.prepared;
            ready_.push_back(std::move(record));
        } else {
            givenUp_.insert(path);
        }
        // A record nobody wants any more is freed outside the lock.
        if (record) {
            guard.unlock();
            record.reset();
            guard.lock();
        }
        // Signalled once the outcome is filed, so a waiting Take finds either the record or a
        // miss.
        done_.notify_all();
    }
}

}  // namespace brivel
