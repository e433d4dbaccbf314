/*
 * A single worker thread sleeps until a job waits in a one-place slot, encodes it with the lock
 * released and passes the result to the callback, while a newer request overwrites the slot and
 * raises the stop flag.
 */
#include "OptimiserEncoder.h"

namespace brivel {

OptimiserEncoder::OptimiserEncoder(const PixelImage& image, Deliver deliver)
    : image_(image), deliver_(std::move(deliver)), thread_([this] { Run(); }) {}

OptimiserEncoder::~OptimiserEncoder() {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::uint64_t OptimiserEncoder::Request(OptimiserFormat format, int quality) {
    std::uint64_t number = 0;
    {
        std::lock_guard guard(lock_);
        number = ++lastNumber_;
        pending_ = Job{number, format, quality};
        stop_ = true;  // the running encode is out of date
    }
    wake_.notify_one();
    return number;
}

void OptimiserEncoder::Run() {
    for (;;) {
        Job job{};
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return quit_ || pending_.has_value(); });
            if (quit_) return;
            job = *pending_;
            pending_.reset();
            // Lowered under the lock in which Request raises it, so a stop for a later job is not
            // lost.
            stop_ = false;
        }
        EncodedImage result = EncodeForOptimiser(image_, job.format, job.quality, &stop_);
        {
            std::lock_guard guard(lock_);
            if (quit_) return;
            if (pending_) continue;  // a newer request waits: this result is of no use
        }
        // Called without the lock. A request can still slip in just before this, so the receiver
        // must compare numbers.
        deliver_(job.number, std::move(result));
    }
}

}  // namespace brivel
