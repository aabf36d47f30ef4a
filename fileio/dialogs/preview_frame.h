#pragma once
// The preview frame of the open dialog: a square frame that shows the first plane of the
// current file stretched into it (grey data as an 8-bit palette image), or a cleared frame
// with an optional line of text.

#include <QFrame>
#include <QImage>
#include <QString>

class PreviewFrame : public QFrame {
    Q_OBJECT
public:
    explicit PreviewFrame(QWidget* parent = nullptr);

    // Shows the image stretched into the frame (inside a 1-pixel border), without smoothing.
    void SetImage(const QImage& image);
    // Fills the frame with the border colour and writes text at (5, 5) when it is not empty.
    void Clear(const QString& text = QString());

    const QImage& Image() const { return image_; }
    const QString& Text() const { return text_; }
    bool IsCleared() const { return image_.isNull(); }

    // The 256 grey levels of the preview palette.
    static QList<QRgb> GreyTable();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QString text_;
};
