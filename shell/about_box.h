#pragma once
// The about box: a modal dialog whose picture cycles through 32 frames every 75 ms until it
// is closed, with the maker's notice, where to find updates and how to cite the program.

#include <QDialog>
#include <QImage>

#include <string>
#include <vector>

class QLabel;
class QTimer;

namespace qv {

constexpr int kAboutFrameCount = 32;
constexpr int kAboutFrameWidth = 743;
constexpr int kAboutFrameHeight = 130;
constexpr int kAboutFramePeriodMs = 75;

// Frame i (0..31) of the animation: a shear wave running through a disc of tissue, one
// wavelength per cycle, under the program's name.
QImage aboutFrame(int i);

// The maker's notice with the current year ending its range of years; lines end in
// "\r\n".
std::string makerNotice(int currentYear);
// The year of the system clock in UTC.
int currentUtcYear();

} // namespace qv

class CAboutQuilvar : public QDialog {
    Q_OBJECT
public:
    explicit CAboutQuilvar(QWidget* parent = nullptr);
    ~CAboutQuilvar() override;

    int CurrentFrame() const { return current_; }
    int FrameCount() const { return count_; }
    bool TimerRunning() const;
    // Advances the animation by one frame (what the timer does every 75 ms).
    void OnTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* picture_;
    QTimer* timer_;
    std::vector<QPixmap> frames_;
    int current_ = 0;
    int count_ = 0;
};
