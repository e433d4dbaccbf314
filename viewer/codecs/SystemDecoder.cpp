#include "SystemDecoder.h"

#include <QImageReader>
#include <QString>

#include "RegularFile.h"

namespace brivel {

QImage LoadWithSystemDecoder(const std::string& path) {
    if (!IsRegularFile(path)) return {};  // Qt's readers open whatever they are given
    QImageReader reader(QString::fromStdString(path));
    // The viewer's own limit on an image (2 GiB of pixels) rather than Qt's smaller default, so that
    // large TIFF and BMP files still open.
    reader.setAllocationLimit(2047);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace brivel
