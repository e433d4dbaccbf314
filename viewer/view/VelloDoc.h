#pragma once
// The document: the path of the shown file and the selection drawn over it.
#include "ImageRect.h"

#include <QRect>

#include <string>
#include <vector>

namespace brivel {

// A selection rectangle kept twice: in image pixels (the truth: left and top inclusive, right and
// bottom exclusive) and in view pixels (for drawing and the mouse), derived again at every zoom change.
struct TrackerObject {
    ImageRect image;
    QRect display;
};

class CVelloDoc {
public:
    CVelloDoc() : selections_(1) {}
    [[nodiscard]] const std::string& PathName() const { return pathName_; }
    void SetPathName(std::string path) { pathName_ = std::move(path); }
    // One object to begin with, empty; in practice there is never more than one.
    [[nodiscard]] std::vector<TrackerObject>& Selections() { return selections_; }
    [[nodiscard]] const std::vector<TrackerObject>& Selections() const { return selections_; }

private:
    std::string pathName_;
    std::vector<TrackerObject> selections_;
};

}  // namespace brivel
