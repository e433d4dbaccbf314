#include "ImageServices.h"

#include "QImagePixels.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstring>

namespace brivel {
namespace {

QImage Wrap(const PixelImage& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height,
                  image.width * 4, QImage::Format_ARGB32);
}

PixelImage Scaled(const PixelImage& source, int width, int height, Qt::TransformationMode mode) {
    if (source.IsNull() || !PixelSizeFits(width, height)) return {};
    const QImage scaled = Wrap(source).scaled(width, height, Qt::IgnoreAspectRatio, mode)
                              .convertToFormat(QImage::Format_ARGB32);
    if (scaled.isNull()) return {};
    PixelImage result = AllocateImage(width, height);
    if (result.IsNull()) return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(result.pixels + static_cast<std::size_t>(y) * width, scaled.constScanLine(y),
                    static_cast<std::size_t>(width) * 4);
    return result;
}

}  // namespace

ImageServices QtImageServices() {
    ImageServices services;
    services.load = [](const std::string& path) {
        ViewLoad result;
        const QString name = QString::fromStdString(path);
        result.fileSize = static_cast<std::uint64_t>(std::max<qint64>(0, QFileInfo(name).size()));
        QImageReader reader(name);
        reader.setAutoTransform(false);
        const QImage image = reader.read();
        if (!image.isNull()) result.image = PixelImageFromQImage(image.convertToFormat(QImage::Format_ARGB32));
        return result;
    };
    services.renderVector = [](const std::string&, int, int) { return PixelImage{}; };
    services.scaleForDisplay = [](const PixelImage& source, int width, int height) {
        return Scaled(source, width, height, Qt::SmoothTransformation);
    };
    services.resizeNearest = [](const PixelImage& source, int width, int height) {
        return Scaled(source, width, height, Qt::FastTransformation);
    };
    services.fileTypeCode = [](const std::string&) { return 0; };
    return services;
}

ImageServices& TheImageServices() {
    static ImageServices services = QtImageServices();
    return services;
}

}  // namespace brivel
