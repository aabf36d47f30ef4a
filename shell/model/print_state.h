#pragma once
// The state of a multiple-print job that the main frame and the views read: whether a print
// job runs (the main frame then closes without asking and without writing the preferences),
// and, while one page of cells is drawn, the origin of the cell being drawn and the mapping of
// a preview. The composer's page sets it; the plots of the views place their drawing with it.

namespace qv {

// A rectangle in page coordinates (device pixels): left and top inclusive, right and bottom
// exclusive.
struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PrintRect&) const = default;
};

struct PrintState {
    int printing = 0;              // 1 from the first page of a print or preview job to its end
    int cellX = 0, cellY = 0;      // top-left of the plot cell being drawn
    int preview = 0;               // 1 while the page is drawn for the preview
    int previewX = 0, previewY = 0; // preview viewport origin
    float scaleX = 0, scaleY = 0;  // preview viewport extent / window extent

    // Offsets the rectangle by the cell origin.
    void ToCellRect(PrintRect& rect) const;
    // Adds the cell origin to the point.
    void ToCellPoint(int& x, int& y) const;
    // With the preview on: left and right times the x scale, top and bottom times the y scale
    // (truncated toward zero), then offset by the preview origin; else nothing.
    void ScaleRect(PrintRect& rect) const;
    // The values that hold outside a page: origin (0, 0), no preview.
    void EndPage();
};

// The process-wide record (one GUI thread).
PrintState& printState();

// Sets the printing flag for the lifetime of a print or preview job.
class PrintingJob {
public:
    PrintingJob();
    ~PrintingJob();
    PrintingJob(const PrintingJob&) = delete;
    PrintingJob& operator=(const PrintingJob&) = delete;

private:
    int m_previous;
};

} // namespace qv
