/*
 * Saves a picture by choosing the format from the path's ending, opening the file itself and
 * encoding through Qt into that same descriptor. Failures to open or write end in one warning
 * helper that answers 0, while a refused file type throws.
 */
#include "views/imaging/image_file.h"

#include "core/host.h"
#include "core/plain_file.h"

#include <QFile>
#include <QImageWriter>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

int SaveImageFile(QString& path, const QImage& bitmap)
{
    const QString extension = path.right(4).toLower();
    QByteArray format;
    if (extension == QLatin1String(".jpg"))
        format = "jpg";
    else if (extension == QLatin1String(".png"))
        format = "png";
    else {
        // Only four characters are compared, so "a.jpeg" becomes "a.jpeg.bmp" and is written as
        // BMP.
        if (extension != QLatin1String(".bmp"))
            path += QLatin1String(".bmp");
        format = "bmp";
    }

    // The picture goes into the file opened here, the one judged plain.
    std::string why;
    qv::UniqueFd fd = qv::OpenPlainFile(path.toStdString(), O_WRONLY | O_CREAT | O_TRUNC, 0666, why);
    // A filled reason means the file was refused; an empty one leaves errno to explain the failure
    // below.
    if (!fd && !why.empty())
        throw qv::NotPlainFileError(why);
    auto failed = [](unsigned code, const QString& reason) {
        qv::host().warning(
            QStringLiteral("Save image failed:\n%1 - %2").arg(code, 0, 16).arg(reason).toStdString());
        return 0;
    };
    if (!fd)
        return failed(QImageWriter::DeviceError, QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    if (!file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return failed(QImageWriter::DeviceError, file.errorString());
    // QFile now closes the descriptor, so fd must give it up or it would be closed twice. Had the
    // open failed, fd would still own it.
    fd.release();
    QImageWriter writer(&file, format);
    // The flush counts too, because buffered bytes may fail only when they reach the disk.
    if (writer.write(bitmap) && file.flush())
        return 1;
    return failed(static_cast<unsigned>(writer.error()), writer.errorString());
}
