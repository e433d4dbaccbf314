#pragma once
// The optimiser's encodes run on a thread of their own, so the window stays responsive while a large
// image is encoded. Only the newest request matters: a request that arrives while an encode runs stops
// that encode (where the encoder allows it) and no result is delivered for anything but the newest.
#include "OptimiserEncoding.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace brivel {

class OptimiserEncoder {
public:
    // Called on the encoding thread with the request's number and its result.
    using Deliver = std::function<void(std::uint64_t request, EncodedImage result)>;

    // `image` must outlive the encoder.
    OptimiserEncoder(const PixelImage& image, Deliver deliver);
    // Stops a running encode and waits for the thread.
    ~OptimiserEncoder();
    OptimiserEncoder(const OptimiserEncoder&) = delete;
    OptimiserEncoder& operator=(const OptimiserEncoder&) = delete;

    // Asks for an encode; returns the request's number (increasing from 1).
    std::uint64_t Request(OptimiserFormat format, int quality);

private:
    struct Job {
        std::uint64_t number;
        OptimiserFormat format;
        int quality;
    };
    void Run();

    const PixelImage& image_;
    Deliver deliver_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    std::uint64_t lastNumber_ = 0;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: it starts once everything above is ready
};

}  // namespace brivel
