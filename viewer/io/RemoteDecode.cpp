#include "RemoteDecode.h"

#include "AvifDecoder.h"
#include "DecodeProtocol.h"
#include "DecodeSandbox.h"
#include "DecodeWorkers.h"
#include "FileType.h"
#include "FormatFilters.h"
#include "ProgramPath.h"
#include "SharedPixelBlocks.h"
#include "SvgCodec.h"
#include "ThumbnailDecode.h"
#include "VideoFacts.h"
#include "WorkerChannel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <memory>
#include <set>
#include <thread>
#include <system_error>
#include <utility>

namespace brivel {
namespace {

using namespace decode_protocol;
using Clock = std::chrono::steady_clock;

Deadline DecodeDeadline() { return Clock::now() + std::chrono::seconds(DecodeTimeLimitSeconds()); }

// The address space a worker may use: the largest pixel block several times over (a decoder's own
// buffers beside the result) and room for the libraries and threads.
constexpr long long kWorkerAddressSpace = 4LL * static_cast<long long>(kMaxPixelBytes) + (4LL << 30);

// ---- the viewer's side ----

// The plug-in folder of this process's settings, read once: the format filters of the viewer are
// built once from it too.
const std::string& PluginFolderOfThisRun() {
    static const std::string folder = PluginFolderSetting();
    return folder;
}

struct Reply {
    Answer answer;
    ReceivedFds fds;
};

class Conversation {
public:
    // Opens the file for reading, takes a worker and sends it the job. False when the file cannot be
    // opened or no worker starts.
    bool Begin(const std::string& path, Request request) {
        if (path.empty() || path.size() >= kMaxPathBytes) return false;
        // Not blocking: a named pipe must not hold the viewer; the worker reads what is there.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return false;
        worker_ = TakeDecodeWorker(&ServeDecodeRequest);
        if (!worker_) {
            close(fd);
            return false;
        }
        request.pathBytes = static_cast<std::uint32_t>(path.size());
        std::memcpy(request.path, path.data(), path.size());
        const std::string& plugins = PluginFolderOfThisRun();
        if (plugins.size() < sizeof request.pluginFolder) std::memcpy(request.pluginFolder, plugins.c_str(), plugins.size() + 1);
        const bool sent = SendMessage(worker_->Channel(), &request, sizeof request, {fd});
        close(fd);
        return sent;
    }

    // The worker's answer within the deadline; the worker is ended when none comes. Notes of final
    // rows that come before it go to `onNote` (or are dropped); the deadline covers them all.
    bool Await(Reply& reply, const std::atomic<bool>* cancel = nullptr, ReceiveOutcome* outcome = nullptr,
               const std::function<void(const Reply& note)>& onNote = {}) {
        const Deadline deadline = DecodeDeadline();
        for (;;) {
            reply.fds.CloseAll();
            const ReceiveOutcome got =
                ReceiveMessage(worker_->Channel(), &reply.answer, sizeof reply.answer, reply.fds, 2, deadline, cancel);
            if (outcome) *outcome = got;
            const bool received = got == ReceiveOutcome::Received && reply.answer.magic == kMagic;
            if (received && (reply.answer.rowsReady > 0 || reply.answer.preview == 1)) {
                if (onNote) onNote(reply);
                continue;
            }
            if (received) return true;
            worker_->Kill();
            return false;
        }
    }

    std::unique_ptr<DecodeWorker> TakeWorker() { return std::move(worker_); }

private:
    std::unique_ptr<DecodeWorker> worker_;
};

// A view decode sent before anyone asked for it (the file named on the command line).
struct DecodeAhead {
    std::mutex lock;
    // The file by identity: the view asks for it under its absolute path, the command line may not.
    dev_t device = 0;
    ino_t inode = 0;
    double zoom = 0;
    std::optional<Conversation> conversation;
};

DecodeAhead& TheDecodeAhead() {
    static DecodeAhead ahead;
    return ahead;
}

// The conversation sent ahead for this very request, if there is one; any other is ended.
std::optional<Conversation> TakeDecodeAhead(const std::string& path, double zoom) {
    DecodeAhead& ahead = TheDecodeAhead();
    std::lock_guard guard(ahead.lock);
    std::optional<Conversation> taken = std::exchange(ahead.conversation, std::nullopt);
    if (!taken) return taken;
    struct stat info {};
    const bool same = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == ahead.device &&
                      info.st_ino == ahead.inode && ahead.zoom == zoom;
    if (!same) taken.reset();
    return taken;
}

// The profile and the delay table that come in the answer's second memory file.
struct Extras {
    std::vector<std::uint8_t> profile;
    std::vector<int> delays;
};

bool ReadExtras(const Answer& answer, int fd, Extras& extras) {
    if (answer.profileBytes == 0 && answer.delayCount == 0) return true;
    if (fd < 0 || answer.profileBytes > kMaxProfileBytes || answer.delayCount > kMaxDelays) return false;
    const std::size_t bytes = answer.profileBytes + std::size_t{answer.delayCount} * sizeof(int);
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size < 0 || static_cast<std::size_t>(info.st_size) < bytes) return false;
    // A private copy of the pages: the worker can no longer change what is read here.
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return false;
    const auto* start = static_cast<const std::uint8_t*>(mapped);
    extras.profile.assign(start, start + answer.profileBytes);
    extras.delays.resize(answer.delayCount);
    if (!extras.delays.empty())
        std::memcpy(extras.delays.data(), start + answer.profileBytes, extras.delays.size() * sizeof(int));
    munmap(mapped, bytes);
    return true;
}

// The pixels of an answer, mapped; null when there are none or they do not hold what is claimed.
PixelImage ReceivePixels(const Answer& answer, int fd) {
    if (answer.status != 1 || fd < 0) return {};
    PixelImage image;
    image.pixels = MapReceivedPixels(fd, answer.width, answer.height);
    if (image.pixels) {
        image.width = answer.width;
        image.height = answer.height;
    }
    return image;
}

void TerminateTexts(ExifInfo& exif, DecodeFacts& facts) {
    exif.CameraMake[sizeof exif.CameraMake - 1] = 0;
    exif.CameraModel[sizeof exif.CameraModel - 1] = 0;
    exif.DateTaken[sizeof exif.DateTaken - 1] = 0;
    exif.Comments[sizeof exif.Comments - 1] = 0;
    exif.GpsLatitudeRef[sizeof exif.GpsLatitudeRef - 1] = 0;
    exif.GpsLongitudeRef[sizeof exif.GpsLongitudeRef - 1] = 0;
    facts.gifVersion[sizeof facts.gifVersion - 1] = 0;
}

// An animation whose decoder runs in its worker: each step is asked for there and composed into the
// shared canvas, or into another block of the worker's that becomes the canvas.
class RemoteAnimation : public FrameAnimation {
public:
    RemoteAnimation(std::unique_ptr<DecodeWorker> worker, const Answer& answer, std::vector<int> delays,
                    const PixelImage& canvas)
        : worker_(std::move(worker)),
          kind_(static_cast<AnimationKind>(answer.animationKind)),
          frameCount_(std::max(0, answer.frameCount)),
          playCount_(std::max(0, answer.playCount)),
          delaysVary_(answer.delaysVary != 0),
          delays_(std::move(delays)),
          totalDurationMs_(answer.totalDurationMs),
          handed_(canvas.pixels),
          width_(canvas.width),
          height_(canvas.height) {
        blocks_.emplace_back(answer.canvasToken, canvas.pixels);
    }

    ~RemoteAnimation() override {
        // The block the viewer holds as its canvas is the viewer's to free; the others are ours.
        for (auto& [token, block] : blocks_)
            if (block != handed_) FreePixels(block);
    }

    [[nodiscard]] AnimationKind Kind() const override { return kind_; }
    [[nodiscard]] int FrameCount() const override { return frameCount_; }
    [[nodiscard]] int FrameDelay(int index) const override {
        if (index >= 0 && static_cast<std::size_t>(index) < delays_.size()) return delays_[static_cast<std::size_t>(index)];
        return delaysVary_ || delays_.empty() ? 100 : delays_.front();
    }
    [[nodiscard]] int PlayCount() const override { return playCount_; }
    [[nodiscard]] bool DelaysVary() const override { return delaysVary_; }
    [[nodiscard]] long long TotalDurationMs() const override { return totalDurationMs_; }

    bool NextFrame(PixelImage& canvas, int& currentFrame) override {
        if (!worker_) return false;
        Request request;
        request.job = Job::NextFrame;
        request.currentFrame = currentFrame;
        Reply reply;
        if (!SendMessage(worker_->Channel(), &request, sizeof request) || !Await(reply)) {
            worker_.reset();  // a worker that did not answer is not asked again
            return false;
        }
        // The source itself could not go on this time (a video that cannot be read again, say).
        if (reply.answer.stepped != 1) return false;
        Pixel* block = BlockFor(reply);
        if (!block) {
            worker_.reset();
            return false;
        }
        canvas.pixels = block;
        handed_ = block;
        currentFrame = reply.answer.frame;
        return true;
    }

private:
    bool Await(Reply& reply) {
        const ReceiveOutcome got = ReceiveMessage(worker_->Channel(), &reply.answer, sizeof reply.answer, reply.fds, 1,
                                                  DecodeDeadline());
        return got == ReceiveOutcome::Received && reply.answer.magic == kMagic;
    }

    Pixel* BlockFor(Reply& reply) {
        for (auto& [token, block] : blocks_)
            if (token == reply.answer.canvasToken) return block;
        if (reply.answer.newCanvas != 1 || reply.fds.Count() < 1) return nullptr;
        // Every block of an animation has the canvas's size.
        Pixel* block = MapReceivedPixels(reply.fds.At(0), width_, height_);
        if (block) blocks_.emplace_back(reply.answer.canvasToken, block);
        return block;
    }

    std::unique_ptr<DecodeWorker> worker_;
    AnimationKind kind_;
    int frameCount_;
    int playCount_;
    bool delaysVary_;
    std::vector<int> delays_;
    long long totalDurationMs_;
    Pixel* handed_;
    int width_;
    int height_;
    std::vector<std::pair<std::uint64_t, Pixel*>> blocks_;
};

// A video's worker also told what the stream holds beside the frames.
class RemoteVideo final : public RemoteAnimation, public VideoFacts {
public:
    RemoteVideo(std::unique_ptr<DecodeWorker> worker, const Answer& answer, std::vector<int> delays,
                const PixelImage& canvas)
        : RemoteAnimation(std::move(worker), answer, std::move(delays), canvas),
          hasAudio_(answer.videoHasAudio != 0),
          frameRate_(answer.videoFrameRateHundredths),
          durationMs_(answer.videoDurationMs) {}

    [[nodiscard]] bool HasAudio() const override { return hasAudio_; }
    [[nodiscard]] int FrameRateHundredths() const override { return frameRate_; }
    [[nodiscard]] int DurationMs() const override { return durationMs_; }

private:
    bool hasAudio_;
    int frameRate_;
    int durationMs_;
};

DecodedImage DecodedFrom(Reply& reply, std::unique_ptr<DecodeWorker> worker, Extras& extras) {
    DecodedImage decoded;
    Answer& answer = reply.answer;
    TerminateTexts(answer.exif, answer.facts);
    decoded.image = ReceivePixels(answer, reply.fds.At(0));
    if (decoded.IsNull()) return {};
    decoded.facts = answer.facts;
    const auto kind = static_cast<AnimationKind>(answer.animationKind);
    if (worker && (kind == AnimationKind::Gif || kind == AnimationKind::Webp || kind == AnimationKind::Video)) {
        if (answer.hasVideoFacts == 1)
            decoded.animation =
                std::make_unique<RemoteVideo>(std::move(worker), answer, std::move(extras.delays), decoded.image);
        else
            decoded.animation =
                std::make_unique<RemoteAnimation>(std::move(worker), answer, std::move(extras.delays), decoded.image);
        decoded.frame = answer.frame;
    }
    return decoded;
}

// ---- the worker's side ----

// What the worker needs before the walls go up: the plug-in folder the viewer named, as the settings
// can no longer be read afterwards. The plug-ins themselves are loaded when a file needs them (or
// were, in the zygote, before this worker was forked): reading libraries stays allowed.
std::vector<std::string> PrepareLibraries(const Request& request) {
    const std::size_t length = strnlen(request.pluginFolder, sizeof request.pluginFolder);
    const std::string plugins = length < sizeof request.pluginFolder ? std::string(request.pluginFolder, length)
                                                                       : std::string();
    UsePluginFolder(plugins);
    return {ProgramFolder(), plugins};
}

SandboxRules RulesFor(int fileFd, int channel, const std::vector<std::string>& folders) {
    SandboxRules rules;
    rules.fileFd = fileFd;
    rules.readableTrees = SystemReadableTrees(folders);
    rules.writableFds = {channel, STDERR_FILENO};
    rules.addressSpaceBytes = kWorkerAddressSpace;
    rules.cpuSeconds = DecodeTimeLimitSeconds();
    return rules;
}

// A memory file holding `parts` one after the other, sealed against every change; -1 on failure.
// Filled through a mapping: the worker's filter lets it write to its channel only.
int SealedFile(const std::vector<std::pair<const void*, std::size_t>>& parts) {
    std::size_t bytes = 0;
    for (const auto& part : parts) bytes += part.second;
    const int fd = memfd_create("brivel-facts", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    void* mapped = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        close(fd);
        return -1;
    }
    auto* at = static_cast<char*>(mapped);
    for (const auto& [data, size] : parts) {
        if (size > 0) std::memcpy(at, data, size);
        at += size;
    }
    munmap(mapped, bytes);
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

// The block's memory file, sealed; a block from malloc is copied into a shared one first.
int SharedFdOf(PixelImage& image) {
    if (SharedPixelsFd(image.pixels) < 0) {
        PixelImage copy = CopyImage(image);  // shared blocks are in use: the copy is one
        if (copy.IsNull()) return -1;
        FreeImage(image);
        image = copy;
    }
    (void)SealSharedPixels(image.pixels);
    return SharedPixelsFd(image.pixels);
}

void SendAnswer(int channel, Answer& answer, PixelImage& image, const std::vector<std::uint8_t>& profile,
                const std::vector<int>& delays) {
    std::vector<int> fds;
    int extras = -1;
    if (!image.IsNull()) {
        const int fd = SharedFdOf(image);
        if (fd >= 0) {
            answer.status = 1;
            answer.width = image.width;
            answer.height = image.height;
            answer.canvasToken = reinterpret_cast<std::uintptr_t>(image.pixels);
            fds.push_back(fd);
            answer.profileBytes = static_cast<std::uint32_t>(std::min<std::size_t>(profile.size(), kMaxProfileBytes));
            answer.delayCount = static_cast<std::uint32_t>(std::min<std::size_t>(delays.size(), kMaxDelays));
            if (answer.profileBytes > 0 || answer.delayCount > 0) {
                extras = SealedFile({{profile.data(), answer.profileBytes},
                                     {delays.data(), std::size_t{answer.delayCount} * sizeof(int)}});
                if (extras >= 0) fds.push_back(extras);
                else answer.profileBytes = answer.delayCount = 0;
            }
        }
    }
    (void)SendMessage(channel, &answer, sizeof answer, fds);
    if (extras >= 0) close(extras);
}

std::vector<int> DelayTable(const FrameAnimation& animation, Answer& answer) {
    answer.animationKind = static_cast<std::int32_t>(animation.Kind());
    answer.frameCount = animation.FrameCount();
    answer.playCount = animation.PlayCount();
    answer.delaysVary = animation.DelaysVary() ? 1 : 0;
    answer.totalDurationMs = animation.TotalDurationMs();
    if (const auto* video = dynamic_cast<const VideoFacts*>(&animation)) {
        answer.hasVideoFacts = 1;
        answer.videoHasAudio = video->HasAudio() ? 1 : 0;
        answer.videoFrameRateHundredths = video->FrameRateHundredths();
        answer.videoDurationMs = video->DurationMs();
    }
    std::vector<int> delays;
    if (!animation.DelaysVary()) {
        delays.push_back(animation.FrameDelay(0));
        return delays;
    }
    const int count = std::min<int>(std::max(0, animation.FrameCount()), static_cast<int>(kMaxDelays));
    delays.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) delays.push_back(animation.FrameDelay(i));
    return delays;
}

// The worker of a running animation answers for its next frames until the viewer lets it go.
void ServeFrames(int channel, DecodedImage& decoded) {
    std::set<std::uint64_t> sent{reinterpret_cast<std::uintptr_t>(decoded.image.pixels)};
    PixelImage canvas = decoded.image;
    int frame = decoded.frame;
    for (;;) {
        Request request;
        ReceivedFds fds;
        if (ReceiveMessageWaiting(channel, &request, sizeof request, fds, 0) != ReceiveOutcome::Received) return;
        if (request.magic != kMagic || request.job != Job::NextFrame) return;
        frame = request.currentFrame;
        Answer answer;
        std::vector<int> blockFds;
        if (decoded.animation->NextFrame(canvas, frame)) {
            answer.stepped = 1;
            answer.frame = frame;
            answer.canvasToken = reinterpret_cast<std::uintptr_t>(canvas.pixels);
            if (sent.insert(answer.canvasToken).second) {
                const int fd = SharedFdOf(canvas);
                answer.canvasToken = reinterpret_cast<std::uintptr_t>(canvas.pixels);
                sent.insert(answer.canvasToken);
                if (fd < 0) answer.stepped = 0;
                else {
                    answer.newCanvas = 1;
                    blockFds.push_back(fd);
                }
            }
        }
        if (!SendMessage(channel, &answer, sizeof answer, blockFds)) return;
    }
}

// Notes sent while the full decode runs, from the decoding thread (the final top rows of a large
// image, with its pixel block's memory file) and from the preview's (a smaller picture of the whole
// image in a block of its own). Each carries the file's embedded profile, read once, so that the viewer
// shows them in the colours the whole image will have. A note that finds the channel full is dropped
// rather than holding the decode up: the answer follows anyway.
class NoteSender {
public:
    NoteSender(int channel, std::string path) : channel_(channel), path_(std::move(path)) {}
    NoteSender(const NoteSender&) = delete;
    NoteSender& operator=(const NoteSender&) = delete;
    ~NoteSender() {
        if (profileFd_ >= 0) close(profileFd_);
    }

    void Rows(const PixelImage& block, int rows) {
        if (static_cast<std::int64_t>(block.width) * block.height < kMinPixelsForRowNotes) return;
        if (!SealSharedPixels(block.pixels)) return;
        Answer note;
        note.width = block.width;
        note.height = block.height;
        note.rowsReady = rows;
        Send(note, SharedPixelsFd(block.pixels));
    }

    void Preview(int longest) {
        int fullWidth = 0, fullHeight = 0;
        PixelImage preview = DecodeJpegPreviewHere(path_, longest, kMinPixelsForRowNotes, fullWidth, fullHeight);
        if (preview.IsNull()) return;
        Answer note;
        note.width = preview.width;
        note.height = preview.height;
        note.fullWidth = fullWidth;
        note.fullHeight = fullHeight;
        note.preview = 1;
        Send(note, SharedFdOf(preview));
        FreeImage(preview);
    }

private:
    void Send(Answer& note, int blockFd) {
        if (blockFd < 0) return;
        std::lock_guard guard(lock_);
        if (!profileRead_) {
            profileRead_ = true;
            const std::vector<std::uint8_t> bytes = ReadViewProfile(path_);
            if (!bytes.empty() && bytes.size() <= kMaxProfileBytes) {
                profileFd_ = SealedFile({{bytes.data(), bytes.size()}});
                if (profileFd_ >= 0) profileBytes_ = static_cast<std::uint32_t>(bytes.size());
            }
        }
        note.profileBytes = profileBytes_;
        std::vector<int> fds = {blockFd};
        if (profileFd_ >= 0) fds.push_back(profileFd_);
        (void)SendMessageIfRoom(channel_, &note, sizeof note, fds);
    }

    const int channel_;
    const std::string path_;
    std::mutex lock_;  // the two threads share the profile and the channel
    bool profileRead_ = false;
    int profileFd_ = -1;
    std::uint32_t profileBytes_ = 0;
};

// The preview runs beside the full decode, on the core the waiting viewer leaves free, at the lowest
// priority; no thread (and so no preview) when none can be started.
std::thread StartPreview(NoteSender& notes, int longest) {
    try {
        return std::thread([&notes, longest] {
            // Behind the full decode: the preview takes what that leaves of the processor.
            (void)setpriority(PRIO_PROCESS, 0, kLowestPriority);
            notes.Preview(longest);
        });
    } catch (const std::system_error&) {
        return {};
    }
}

void ServeViewFile(int channel, const Request& request, const std::string& path) {
    bool shown = false;
    NoteSender notes(channel, path);
    const RowsReady rows = request.reportRows != 0 ? RowsReady([&notes](const PixelImage& block, int done) {
        notes.Rows(block, done);
    })
                                                   : RowsReady{};
    std::thread preview = request.previewLongest > 0 ? StartPreview(notes, request.previewLongest) : std::thread();
    ViewLoadResult result = DecodeViewFileHere(path, request.zoom, shown, rows);
    // The preview's note goes before the answer, or not at all.
    if (preview.joinable()) preview.join();
    Answer answer;
    answer.typeCode = result.code;
    answer.fileSize = result.fileSize;
    answer.systemBitmap = shown ? 1 : 0;
    answer.facts = result.decoded.facts;
    answer.exif = result.exif;
    answer.frame = result.decoded.frame;
    std::vector<int> delays;
    if (result.decoded.animation && !result.decoded.IsNull()) delays = DelayTable(*result.decoded.animation, answer);
    SendAnswer(channel, answer, result.decoded.image, result.profile, delays);
    if (result.decoded.animation && answer.status == 1) ServeFrames(channel, result.decoded);
}

void ServeImageFile(int channel, const std::string& path) {
    DecodedImage decoded = LoadImageFileHere(path);
    Answer answer;
    answer.facts = decoded.facts;
    SendAnswer(channel, answer, decoded.image, {}, {});
}

void ServeStillFile(int channel, const std::string& path) {
    StillImage still;
    const StillOutcome outcome = DecodeStillFileHere(path, still);
    Answer answer;
    answer.stillOutcome = static_cast<std::int32_t>(outcome);
    PixelImage image;
    if (outcome == StillOutcome::Decoded) {
        image.pixels = still.pixels.release();
        image.width = still.width;
        image.height = still.height;
        answer.facts = still.facts;
        answer.exif = still.exif;
        answer.typeCode = still.typeCode;
        answer.fileSize = still.fileSize;
        answer.identity = still.identity;
    }
    SendAnswer(channel, answer, image, still.profile, {});
}

void ServeThumbnail(int channel, const Request& request, const std::string& path) {
    Answer answer;
    PixelImage image = DecodeForThumbnailHere(path, request.width, answer.fullWidth, answer.fullHeight);
    SendAnswer(channel, answer, image, {}, {});
}

void ServeDrawing(int channel, const Request& request, const std::string& path) {
    const int width = std::max(0, request.width);
    const int height = std::max(0, request.height);
    const bool compressed = path.size() >= 5 && path.compare(path.size() - 5, 5, ".svgz") == 0;
    PixelImage image = compressed ? LoadSvgz(path, width, height) : LoadSvg(path, width, height);
    Answer answer;
    SendAnswer(channel, answer, image, {}, {});
}

}  // namespace

int DecodeTimeLimitSeconds() {
    static const int seconds = [] {
        const char* text = std::getenv("BRIVEL_DECODE_SECONDS");
        const int value = text ? std::atoi(text) : 0;
        return value >= 1 && value <= 3600 ? value : 60;
    }();
    return seconds;
}

void StartDecodeWorkersEarly() {
    // The zygote loads the plug-ins (and FreeImage, the video module, the drawing library) once, in
    // its first pause.
    (void)StartDecodeWorkers(&ServeDecodeRequest, [] {
        (void)TheFormatFilters();
        (void)OpenSvgLibrary();
    });
}

void ServeDecodeRequest(int channel) {
    Request request;
    ReceivedFds fds;
    if (ReceiveMessageWaiting(channel, &request, sizeof request, fds, 1) != ReceiveOutcome::Received) return;
    if (request.magic != kMagic || request.pathBytes == 0 || request.pathBytes >= kMaxPathBytes) return;
    const std::string path(request.path, request.pathBytes);
    GiveUpStartingAvifDecoder();  // the filter ends a worker that starts a program
    const std::vector<std::string> folders = PrepareLibraries(request);
    (void)EnterDecodeSandbox(RulesFor(fds.At(0), channel, folders));
    UseSharedPixelBlocks();
    switch (request.job) {
        case Job::ImageFile:
            return ServeImageFile(channel, path);
        case Job::ViewFile:
            return ServeViewFile(channel, request, path);
        case Job::StillFile:
            return ServeStillFile(channel, path);
        case Job::Drawing:
            return ServeDrawing(channel, request, path);
        case Job::Thumbnail:
            return ServeThumbnail(channel, request, path);
        case Job::NextFrame:
            break;
    }
}

DecodedImage LoadImageFileInWorker(const std::string& path) {
    Conversation conversation;
    Request request;
    request.job = Job::ImageFile;
    Reply reply;
    if (!conversation.Begin(path, request)) return {};
    DecodedImage decoded;
    if (conversation.Await(reply)) {
        Extras none;
        decoded = DecodedFrom(reply, nullptr, none);
    }
    // avifdec is a program of its own, which no worker may start; it reads the file from here.
    if (decoded.IsNull() && IsNamedAvif(path)) decoded = LoadAvif(path);
    return decoded;
}

// Hands what a note names to `early`, once the note's numbers fit its memory files: the final top rows
// (the block mapped at the first such note, unmapped when the answer is in) or the preview (mapped for
// the call). The profile is read from the first note.
class NoteReader {
public:
    explicit NoteReader(const EarlyNews& early) : early_(early) {}
    NoteReader(const NoteReader&) = delete;
    NoteReader& operator=(const NoteReader&) = delete;
    ~NoteReader() { FreeImage(block_); }

    void Read(const Reply& note) {
        if (note.answer.preview == 1)
            ReadPreview(note);
        else
            ReadRows(note);
    }

private:
    void ReadRows(const Reply& note) {
        const Answer& answer = note.answer;
        if (!early_.rows || answer.rowsReady < 1 || answer.rowsReady > answer.height) return;
        if (block_.IsNull()) {
            if (!TakeProfile(note)) return;
            // Only the top rows are read through this mapping: the rest stays unmapped here.
            block_ = Mapped(answer, note.fds.At(0), true);
            if (block_.IsNull()) return;
        }
        if (answer.width != block_.width || answer.height != block_.height) return;
        early_.rows(PixelImage{block_.pixels, block_.width, answer.rowsReady}, block_.height, profile_);
    }

    void ReadPreview(const Reply& note) {
        const Answer& answer = note.answer;
        if (!early_.preview || previewSeen_) return;
        previewSeen_ = true;
        if (!PixelSizeFits(answer.fullWidth, answer.fullHeight) || answer.width > answer.fullWidth ||
            answer.height > answer.fullHeight || !TakeProfile(note))
            return;
        PixelImage preview = Mapped(answer, note.fds.At(0), false);
        if (preview.IsNull()) return;
        early_.preview(preview, answer.fullWidth, answer.fullHeight, profile_);
        FreeImage(preview);
    }

    bool TakeProfile(const Reply& note) {
        if (profileTaken_) return true;
        Answer profileOnly;
        profileOnly.profileBytes = note.answer.profileBytes;
        Extras extras;
        if (!ReadExtras(profileOnly, note.fds.At(1), extras)) return false;
        profile_ = std::move(extras.profile);
        profileTaken_ = true;
        return true;
    }

    static PixelImage Mapped(const Answer& answer, int fd, bool onlyWhenRead) {
        if (fd < 0) return {};
        PixelImage image;
        image.pixels = MapReceivedPixels(fd, answer.width, answer.height, onlyWhenRead);
        if (image.pixels) {
            image.width = answer.width;
            image.height = answer.height;
        }
        return image;
    }

    const EarlyNews& early_;
    PixelImage block_;
    std::vector<std::uint8_t> profile_;
    bool profileTaken_ = false;
    bool previewSeen_ = false;
};

ViewLoadResult DecodeViewFileInWorker(const std::string& path, double zoom, bool& systemBitmapShown,
                                      const EarlyNews& early) {
    systemBitmapShown = false;
    ViewLoadResult result;
    std::optional<Conversation> ahead = TakeDecodeAhead(path, zoom);
    Conversation conversation = ahead ? std::move(*ahead) : Conversation{};
    Request request;
    request.job = Job::ViewFile;
    request.zoom = zoom;
    request.reportRows = early.rows ? 1 : 0;
    request.previewLongest = early.preview ? std::max(0, early.previewLongest) : 0;
    Reply reply;
    NoteReader notes(early);
    if (!ahead && !conversation.Begin(path, request)) {
        // Nothing to hand a worker (a missing or unreadable file): the type code says so, as before.
        std::int64_t size = 0;
        result.code = DetectFileType(path, &size);
        result.fileSize = size;
        return result;
    }
    if (!conversation.Await(reply, nullptr, nullptr, [&notes](const Reply& note) { notes.Read(note); })) {
        std::int64_t size = 0;
        result.code = DetectFileType(path, &size);
        result.fileSize = size;
        if (IsNamedAvif(path)) result.decoded = LoadAvif(path);
        return result;
    }
    result.code = reply.answer.typeCode;
    result.fileSize = std::max<std::int64_t>(0, reply.answer.fileSize);
    Extras extras;
    if (!ReadExtras(reply.answer, reply.fds.At(1), extras)) extras = Extras{};
    result.decoded = DecodedFrom(reply, conversation.TakeWorker(), extras);
    if (result.decoded.IsNull() && IsNamedAvif(path)) result.decoded = LoadAvif(path);
    result.exif = reply.answer.exif;
    result.profile = std::move(extras.profile);
    if (reply.answer.systemBitmap == 1 && !result.decoded.IsNull()) {
        const PixelImage& image = result.decoded.image;
        result.systemBitmap = QImage(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height,
                                     image.width * 4, QImage::Format_ARGB32)
                                  .copy();
        systemBitmapShown = true;
    }
    return result;
}

void StartViewDecodeAhead(const std::string& path, double zoom) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    Conversation conversation;
    Request request;
    request.job = Job::ViewFile;
    request.zoom = zoom;
    request.reportRows = 1;  // the view may want them; it drops the notes when not
    if (!conversation.Begin(path, request)) return;
    DecodeAhead& ahead = TheDecodeAhead();
    std::lock_guard guard(ahead.lock);
    ahead.device = info.st_dev;
    ahead.inode = info.st_ino;
    ahead.zoom = zoom;
    ahead.conversation = std::move(conversation);
}

StillOutcome DecodeStillFileInWorker(const std::string& path, StillImage& image, const std::atomic<bool>* cancel) {
    Conversation conversation;
    Request request;
    request.job = Job::StillFile;
    Reply reply;
    if (!conversation.Begin(path, request)) return StillOutcome::OnDemand;
    ReceiveOutcome outcome = ReceiveOutcome::Received;
    if (!conversation.Await(reply, cancel, &outcome))
        return outcome == ReceiveOutcome::Cancelled ? StillOutcome::Cancelled : StillOutcome::OnDemand;
    const auto stillOutcome = static_cast<StillOutcome>(reply.answer.stillOutcome);
    if (stillOutcome != StillOutcome::Decoded) {
        return stillOutcome == StillOutcome::Cancelled ? StillOutcome::Cancelled : StillOutcome::OnDemand;
    }
    Extras extras;
    if (!ReadExtras(reply.answer, reply.fds.At(1), extras)) return StillOutcome::OnDemand;
    PixelImage pixels = ReceivePixels(reply.answer, reply.fds.At(0));
    if (pixels.IsNull()) return StillOutcome::OnDemand;
    TerminateTexts(reply.answer.exif, reply.answer.facts);
    image.pixels.reset(pixels.pixels);
    image.width = pixels.width;
    image.height = pixels.height;
    image.facts = reply.answer.facts;
    image.exif = reply.answer.exif;
    image.profile = std::move(extras.profile);
    image.typeCode = reply.answer.typeCode;
    image.fileSize = reply.answer.fileSize;
    image.identity = reply.answer.identity;
    return StillOutcome::Decoded;
}

PixelImage DecodeThumbnailSourceInWorker(const std::string& path, int longest, int& fullWidth, int& fullHeight) {
    Conversation conversation;
    Request request;
    request.job = Job::Thumbnail;
    request.width = longest;
    Reply reply;
    if (!conversation.Begin(path, request) || !conversation.Await(reply)) return {};
    PixelImage image = ReceivePixels(reply.answer, reply.fds.At(0));
    fullWidth = reply.answer.fullWidth;
    fullHeight = reply.answer.fullHeight;
    if (!image.IsNull() && !PixelSizeFits(fullWidth, fullHeight)) FreeImage(image);
    return image;
}

PixelImage RenderDrawingInWorker(const std::string& path, int width, int height) {
    Conversation conversation;
    Request request;
    request.job = Job::Drawing;
    request.width = width;
    request.height = height;
    Reply reply;
    if (!conversation.Begin(path, request) || !conversation.Await(reply)) return {};
    return ReceivePixels(reply.answer, reply.fds.At(0));
}

}  // namespace brivel
