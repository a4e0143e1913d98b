// Stand-ins for the resource module in test programs built before it exists: the temporary-file
// names (each test sets those it needs) and embedded pictures drawn on the spot.
#include <QDir>
#include <QFile>
#include <QImage>

#include "box.h"

std::string CameraCaptureTempFile;
std::string FingerPrintCaptureTempFile;
std::string HandCaptureTempFile;
std::string JPGFile2MatTempFile;
std::string Mat2FileJPGTempFile;

std::string FilePathFromBox(const std::string& folder, const std::string& file) {
    const QString dir =
        QDir::temp().filePath(QStringLiteral("vantrel-test-box/") + QString::fromStdString(folder));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QString::fromStdString(file));
    if (!QFile::exists(path)) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(QColor(0, 128, 0));
        picture.save(path, "PNG");
    }
    return path.toStdString();
}

QImage ImageFromBox(const std::string& folder, const std::string& file) {
    return QImage(QString::fromStdString(FilePathFromBox(folder, file)));
}
