#pragma once
// Reading the text of the shown image with the tesseract program. The region is written as a PNG into a
// private folder (made with mkdtemp inside the temporary folder, so no other user can plant a file or
// a link under the names we use), tesseract reads it and writes its text beside it, and the folder goes
// away with everything in it. The program runs with a list of arguments, never through a shell.
#include "ImageRect.h"
#include "PixelImage.h"

#include <QProcess>

#include <optional>
#include <string>

namespace brivel {

inline constexpr const char* kDefaultTesseract = "/usr/bin/tesseract";
inline constexpr const char* kTesseractNotFound = "The tesseract program was not found";
inline constexpr const char* kTemporaryImageFailed = "Could not create temporary image";
inline constexpr const char* kTesseractFailed = "Error running tesseract";

// The program of the setting "TesseractPath", or /usr/bin/tesseract when it is empty.
[[nodiscard]] std::string TesseractProgram();

// A regular file (after following links) that we may execute. A folder, a missing path or a file
// without execute permission is no program.
[[nodiscard]] bool IsRunnableProgram(const std::string& path);

// tesseract ends every page with a form feed: a final one becomes a blank. Line ends stay "\n".
[[nodiscard]] std::string CleanOcrText(std::string text);

// One run of tesseract, from writing the image to collecting the text.
class OcrJob {
public:
    enum class Stage { ProgramNotFound, ImageNotWritten, Ready };

    OcrJob() = default;
    // Ends a program that still runs and removes the private folder.
    ~OcrJob();
    OcrJob(const OcrJob&) = delete;
    OcrJob& operator=(const OcrJob&) = delete;

    // Checks the program, makes the private folder and writes the selection (clipped to the image) or the
    // whole image into it as PNG.
    [[nodiscard]] Stage Prepare(const PixelImage& image, const std::optional<ImageRect>& selection,
                                const std::string& program);
    // Starts tesseract with the image path and the output base; no input, output and errors discarded.
    void Start();
    [[nodiscard]] QProcess& Process() { return process_; }
    // After the program ended: its text, cleaned, or nothing when it left no text file. The private folder
    // is removed either way.
    [[nodiscard]] std::optional<std::string> TakeText();
    // Ends the program (if it runs), waits for it and removes the private folder.
    void Cancel();

    [[nodiscard]] const std::string& Folder() const { return folder_; }

private:
    void RemoveFolder();

    QProcess process_;
    std::string program_;
    std::string folder_;  // ends without "/"; empty until made and after removal
};

}  // namespace brivel
