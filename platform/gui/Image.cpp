/*
 * Reads the icon file whole, picks the 32 by 32 image with the most bits per pixel from its
 * directory, and has Qt's "ico" reader decode just that image into the label's pixmap. An
 * unopenable file, no such image or a failed decode all throw the same Error.
 */
#include "platform/gui/Image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include "platform/files/Errors.h"
#include "platform/gui/IconFile.h"

namespace platform {

TImage::TImage(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
    setFocusPolicy(Qt::NoFocus);
    setMargin(0);
    setIndent(0);
}

void TImage::LoadIcon(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error("Cannot load picture \"" + path.toStdString() + "\"");
    }
    QByteArray bytes = file.readAll();
    // The index counts images in file order; -1 when none is 32 by 32, which leaves image null so
    // the throw below runs.
    const int index = BestIconImage(
        ReadIconDirectory(std::string_view(bytes.constData(), bytes.size())), kIconSize);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    QImage image;
    if (index >= 0 && reader.jumpToImage(index)) {
        image = reader.read();
    }
    if (image.isNull()) {
        throw Error("Cannot load picture \"" + path.toStdString() + "\"");
    }
    setPixmap(QPixmap::fromImage(image));
}

}  // namespace platform
