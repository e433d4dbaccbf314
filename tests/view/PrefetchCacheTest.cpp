// The prefetch cache on its own, with a decoder the test controls: what is kept, what is dropped,
// cancelling the work the user moved past, waiting for the image being made, files changed on disk.
#include "PrefetchCache.h"
#include "ScaleForDisplay.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace brivel {
namespace {

using namespace std::chrono_literals;

// A decoder that makes a small grey image per path (the grey from the path's length) and can be held
// on one path until the test lets it go or the cache cancels it.
class ControlledDecoder {
public:
    StillOutcome Decode(const std::string& path, StillImage& image, const std::atomic<bool>* cancel) {
        {
            std::unique_lock guard(lock_);
            started_.push_back(path);
            changed_.notify_all();
            while (path == held_ && !(cancel && *cancel)) changed_.wait_for(guard, 1ms);
            if (cancel && *cancel) {
                cancelled_.insert(path);
                return StillOutcome::Cancelled;
            }
        }
        if (path.find("animated") != std::string::npos) return StillOutcome::OnDemand;
        PixelImage pixels = AllocateImage(8, 6);
        for (std::size_t i = 0; i < pixels.PixelCount(); ++i)
            pixels.pixels[i] = 0x010101u * static_cast<Pixel>(path.size());
        image.pixels.reset(pixels.pixels);
        image.width = pixels.width;
        image.height = pixels.height;
        image.typeCode = 2;
        image.facts.jpegColourSpace = 3;
        if (auto identity = IdentityOf(path)) image.identity = *identity;
        return StillOutcome::Decoded;
    }
    void Hold(const std::string& path) {
        std::lock_guard guard(lock_);
        held_ = path;
    }
    void Release() {
        std::lock_guard guard(lock_);
        held_.clear();
        changed_.notify_all();
    }
    void WaitUntilStarted(const std::string& path) {
        std::unique_lock guard(lock_);
        ASSERT_TRUE(changed_.wait_for(
            guard, 10s, [&] { return std::find(started_.begin(), started_.end(), path) != started_.end(); }));
    }
    int Starts(const std::string& path) {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count(started_.begin(), started_.end(), path));
    }
    bool WasCancelled(const std::string& path) {
        std::lock_guard guard(lock_);
        return cancelled_.count(path) > 0;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::string held_;
    std::vector<std::string> started_;
    std::set<std::string> cancelled_;
};

class PrefetchCacheTest : public ::testing::Test {
protected:
    PrefetchCacheTest() {
        for (const char* name : {"a.jpg", "bb.jpg", "ccc.jpg", "dddd.jpg", "animated.webp"}) {
            paths[name] = dir.File(name);
            test::WriteFile(paths[name], name);
        }
        PrefetchCache::Hooks hooks;
        hooks.decode = [this](const std::string& path, StillImage& image, const std::atomic<bool>* cancel) {
            return decoder.Decode(path, image, cancel);
        };
        hooks.scalers.resample = [](const PixelImage& source, int width, int height) {
            return ScaleForDisplay(source.pixels, source.width, source.height, width, height);
        };
        hooks.availableMemory = [this] { return memory.load(); };
        cache = std::make_unique<PrefetchCache>(std::move(hooks));
    }

    void WaitIdle() {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!cache->Idle() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(cache->Idle());
    }

    test::TempDir dir;
    std::map<std::string, std::string> paths;
    ControlledDecoder decoder;
    std::atomic<std::uint64_t> memory{std::uint64_t{1} << 40};
    std::unique_ptr<PrefetchCache> cache;
};

TEST_F(PrefetchCacheTest, KeepsTheWantedPairAndHandsEachOutOnce) {
    cache->Want({paths["bb.jpg"], paths["a.jpg"]}, DisplayRequest{});
    WaitIdle();
    std::vector<std::string> ready = cache->ReadyPaths();
    EXPECT_EQ(std::set<std::string>(ready.begin(), ready.end()),
              (std::set<std::string>{paths["bb.jpg"], paths["a.jpg"]}));

    std::unique_ptr<PreparedImage> taken = cache->Take(paths["bb.jpg"]);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->still.width, 8);
    EXPECT_EQ(taken->still.facts.jpegColourSpace, 3);
    EXPECT_EQ(taken->still.facts.pngColourType, DecodeFacts::kUnset);
    ASSERT_NE(taken->display, nullptr);
    EXPECT_EQ(taken->display->image.size(), QSize(8, 6));
    EXPECT_EQ(cache->Take(paths["bb.jpg"]), nullptr);  // handed out: not made again, not kept
    WaitIdle();
    EXPECT_EQ(decoder.Starts(paths["bb.jpg"]), 1);

    // The next wish drops what it does not name.
    cache->Want({paths["ccc.jpg"], paths["bb.jpg"]}, DisplayRequest{});
    WaitIdle();
    ready = cache->ReadyPaths();
    EXPECT_EQ(std::set<std::string>(ready.begin(), ready.end()),
              (std::set<std::string>{paths["ccc.jpg"], paths["bb.jpg"]}));
    const PrefetchCache::Counters counters = cache->Stats();
    EXPECT_EQ(counters.hits, 1);
    EXPECT_EQ(counters.misses, 1);
}

TEST_F(PrefetchCacheTest, AJumpCancelsTheWorkInProgressAndNothingStaysBehind) {
    decoder.Hold(paths["bb.jpg"]);
    cache->Want({paths["bb.jpg"], paths["a.jpg"]}, DisplayRequest{});
    decoder.WaitUntilStarted(paths["bb.jpg"]);
    // The user went to a file nobody prepared: the worker gives up the one it was making.
    EXPECT_EQ(cache->Take(paths["dddd.jpg"]), nullptr);
    WaitIdle();
    EXPECT_TRUE(decoder.WasCancelled(paths["bb.jpg"]));
    EXPECT_TRUE(cache->ReadyPaths().empty());
    EXPECT_EQ(decoder.Starts(paths["a.jpg"]), 0);  // the rest of the old wish is dropped too
    EXPECT_EQ(cache->Stats().cancelled, 1);

    // A new wish that no longer names the file in progress cancels it as well.
    decoder.Hold(paths["ccc.jpg"]);
    cache->Want({paths["ccc.jpg"]}, DisplayRequest{});
    decoder.WaitUntilStarted(paths["ccc.jpg"]);
    cache->Want({paths["a.jpg"]}, DisplayRequest{});
    WaitIdle();
    EXPECT_TRUE(decoder.WasCancelled(paths["ccc.jpg"]));
    EXPECT_EQ(cache->ReadyPaths(), std::vector<std::string>{paths["a.jpg"]});
}

TEST_F(PrefetchCacheTest, TakingTheImageBeingMadeWaitsForItInsteadOfReadingItTwice) {
    decoder.Hold(paths["bb.jpg"]);
    cache->Want({paths["bb.jpg"]}, DisplayRequest{});
    decoder.WaitUntilStarted(paths["bb.jpg"]);
    std::thread release([this] {
        std::this_thread::sleep_for(20ms);
        decoder.Release();
    });
    std::unique_ptr<PreparedImage> taken = cache->Take(paths["bb.jpg"]);
    release.join();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(decoder.Starts(paths["bb.jpg"]), 1);
    EXPECT_EQ(cache->Stats().waited, 1);
}

TEST_F(PrefetchCacheTest, AFileChangedOnDiskIsNotHandedOut) {
    cache->Want({paths["bb.jpg"], paths["a.jpg"]}, DisplayRequest{});
    WaitIdle();
    // Replaced by another file under the same name (a new inode), and rewritten in place with another size.
    test::WriteFile(dir.File("new.tmp"), "other bytes");
    std::filesystem::rename(dir.File("new.tmp"), paths["bb.jpg"]);
    test::WriteFile(paths["a.jpg"], "a.jpg, longer now");
    EXPECT_EQ(cache->Take(paths["bb.jpg"]), nullptr);
    EXPECT_EQ(cache->Take(paths["a.jpg"]), nullptr);
    EXPECT_EQ(cache->Stats().stale, 2);
}

TEST_F(PrefetchCacheTest, WhatTheViewMustLoadItselfIsLeftAndTheOneBehindWaitsForMemory) {
    cache->Want({paths["animated.webp"], paths["a.jpg"]}, DisplayRequest{});
    WaitIdle();
    EXPECT_EQ(cache->ReadyPaths(), std::vector<std::string>{paths["a.jpg"]});
    // Asking again with the same wish does not try the animation once more.
    cache->Want({paths["animated.webp"], paths["a.jpg"]}, DisplayRequest{});
    WaitIdle();
    EXPECT_EQ(decoder.Starts(paths["animated.webp"]), 1);

    memory = 100;  // far less than another image needs
    cache->Want({paths["bb.jpg"], paths["ccc.jpg"]}, DisplayRequest{});
    WaitIdle();
    EXPECT_EQ(cache->ReadyPaths(), std::vector<std::string>{paths["bb.jpg"]});
}

TEST_F(PrefetchCacheTest, DisplayImagesAreMadeForTheRequestedZoom) {
    DisplayRequest fit;
    fit.zoom = -1.0f;  // fit to a 4 x 3 screen
    fit.areaWidth = 4;
    fit.areaHeight = 3;
    fit.fullscreen = true;
    cache->Want({paths["a.jpg"]}, fit);
    WaitIdle();
    std::unique_ptr<PreparedImage> taken = cache->Take(paths["a.jpg"]);
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(taken->display, nullptr);
    EXPECT_FLOAT_EQ(taken->display->zoom, 0.5f);
    EXPECT_EQ(taken->display->image.size(), QSize(4, 3));
}

TEST_F(PrefetchCacheTest, StoppingWhileWorkRunsEndsTheWorkerAndFreesEverything) {
    cache->Want({paths["a.jpg"]}, DisplayRequest{});
    WaitIdle();
    decoder.Hold(paths["bb.jpg"]);
    cache->Want({paths["bb.jpg"], paths["a.jpg"]}, DisplayRequest{});
    decoder.WaitUntilStarted(paths["bb.jpg"]);
    cache->Stop();
    EXPECT_TRUE(decoder.WasCancelled(paths["bb.jpg"]));
    EXPECT_TRUE(cache->ReadyPaths().empty());
    EXPECT_EQ(cache->Take(paths["a.jpg"]), nullptr);
    cache->Want({paths["a.jpg"]}, DisplayRequest{});  // nothing runs after a stop
    EXPECT_TRUE(cache->ReadyPaths().empty());
}

}  // namespace
}  // namespace brivel
