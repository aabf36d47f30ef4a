#include "views/imaging/image_file.h"

#include "core/host.h"

#include <QImageWriter>

int SaveImageFile(QString& path, const QImage& bitmap)
{
    const QString extension = path.right(4).toLower();
    QByteArray format;
    if (extension == QLatin1String(".jpg"))
        format = "jpg";
    else if (extension == QLatin1String(".png"))
        format = "png";
    else {
        if (extension != QLatin1String(".bmp"))
            path += QLatin1String(".bmp");
        format = "bmp";
    }

    QImageWriter writer(path, format);
    if (writer.write(bitmap))
        return 1;
    const QString text = QStringLiteral("Save image failed:\n%1 - %2")
                             .arg(static_cast<unsigned>(writer.error()), 0, 16)
                             .arg(writer.errorString());
    qv::host().warning(text.toStdString());
    return 0;
}
