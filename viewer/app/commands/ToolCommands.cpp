// The commands that hand the shown image to outside components: Read Barcode (the Barcode.so module),
// Perform OCR (the tesseract program) and Export to RIOT (the Riot.so optimiser). Each leaves
// fullscreen first and stays windowed; barcode reading and OCR work on the selection when there is one.
#include "BarcodeDlg.h"
#include "BarcodeReading.h"
#include "CommandGroups.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "OcrRunner.h"
#include "RiotExport.h"
#include "ViewerState.h"

#include <QApplication>
#include <QProgressDialog>

#include <optional>

namespace brivel {
namespace {

// The selection is read before fullscreen is left: leaving it refits the image, which drops the
// selection the user drew for this command.
std::optional<ImageRect> SelectionThenWindowed(CMainFrame& frame) {
    const std::optional<ImageRect> selection = frame.View()->SelectionInImage();
    frame.LeaveFullscreen();
    return selection;
}

bool ReportBinding(CMainFrame& frame, ModuleBinding binding, const char* missing, const char* unsupported) {
    if (binding == ModuleBinding::Missing) frame.Prompts().error(QString::fromUtf8(missing));
    if (binding == ModuleBinding::Unsupported) frame.Prompts().error(QString::fromUtf8(unsupported));
    return binding == ModuleBinding::Bound;
}

void ReadBarcode(CMainFrame& frame, long long) {
    const std::optional<ImageRect> selection = SelectionThenWindowed(frame);
    const BarcodeModule module = OpenBarcodeModule();
    if (!ReportBinding(frame, module.status, kBarcodeMissing, kBarcodeUnsupported)) return;
    std::optional<std::string> result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = ReadBarcodeInImage(frame.View()->Pixels(), selection, module.read);
        QApplication::restoreOverrideCursor();
    }
    if (!result) {
        frame.Prompts().message(QString::fromUtf8(kNoBarcodes));
        return;
    }
    CBarcodeDlg dialog(*result, frame.Prompts().openUrl, &frame);
    dialog.exec();
}

// Runs the prepared job while a modal progress window is up. False when the user cancelled: the program
// has then been ended and its folder removed.
bool RunWithProgress(OcrJob& job, CMainFrame& frame) {
    QProgressDialog progress(QStringLiteral("Reading the text with tesseract..."), QStringLiteral("&Cancel"),
                             0, 0, &frame);
    progress.setObjectName(QStringLiteral("OcrProgressDlg"));
    progress.setWindowTitle(QStringLiteral("OCR"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QProcess& process = job.Process();
    QObject::connect(&process, &QProcess::finished, &progress, &QDialog::accept);
    QObject::connect(&process, &QProcess::errorOccurred, &progress,
                     [&progress](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) progress.accept();
                     });
    job.Start();
    // A program that could not start at all may have said so already, before the window came up.
    if (process.state() == QProcess::NotRunning) return true;
    progress.exec();
    if (progress.wasCanceled()) {
        job.Cancel();
        return false;
    }
    return true;
}

void PerformOcr(CMainFrame& frame, long long) {
    const std::optional<ImageRect> selection = SelectionThenWindowed(frame);
    OcrJob job;
    switch (job.Prepare(frame.View()->Pixels(), selection, TesseractProgram())) {
        case OcrJob::Stage::ProgramNotFound:
            frame.Prompts().message(QString::fromUtf8(kTesseractNotFound));
            return;
        case OcrJob::Stage::ImageNotWritten:
            frame.Prompts().message(QString::fromUtf8(kTemporaryImageFailed));
            return;
        case OcrJob::Stage::Ready:
            break;
    }
    if (!RunWithProgress(job, frame)) return;
    const std::optional<std::string> text = job.TakeText();
    if (!text) {
        frame.Prompts().message(QString::fromUtf8(kTesseractFailed));
        return;
    }
    CTesseractDlg dialog(QString::fromStdString(*text), &frame);
    dialog.exec();
}

void ExportToRiot(CMainFrame& frame, long long) {
    frame.LeaveFullscreen();
    const ModuleBinding binding = brivel::ExportToRiot(frame.View()->Pixels(), TheViewerState().currentPath,
                                                       static_cast<QWidget*>(&frame));
    ReportBinding(frame, binding, kRiotMissing, kRiotUnsupported);
}

constexpr CommandBinding kBindings[] = {
    {Cmd::ReadBarcode, ReadBarcode},
    {Cmd::PerformOcr, PerformOcr},
    {Cmd::ExportRiot, ExportToRiot},
};

}  // namespace

CommandGroup ToolCommands() {
    return kBindings;
}

}  // namespace brivel
