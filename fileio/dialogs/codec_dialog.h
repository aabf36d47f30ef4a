#pragma once
// The codec chooser of a movie: the video codecs this FFmpeg can write, one of them chosen
// with OK; Cancel writes no movie.

#include <QDialog>

class QListWidget;

class CDialogCodec : public QDialog {
    Q_OBJECT
public:
    explicit CDialogCodec(QWidget* parent = nullptr);
    // The codec chosen (an AviCodec), or -1 when nothing is chosen.
    int Chosen() const;
    // Selects a codec of the list; false when it is not offered.
    bool Select(int codec);
    QListWidget* List() const { return list_; }

    // Runs the chooser modally: the codec after OK, -1 after Cancel. The last choice of the
    // run is selected first.
    static int Ask(QWidget* parent);

private:
    QListWidget* list_ = nullptr;
};
