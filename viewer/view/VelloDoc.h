#pragma once
// The document: the path of the shown file and the selection rectangles drawn over it.
#include <QRect>

#include <string>
#include <vector>

namespace brivel {

class CVelloDoc {
public:
    CVelloDoc() : selections_(1) {}
    [[nodiscard]] const std::string& PathName() const { return pathName_; }
    void SetPathName(std::string path) { pathName_ = std::move(path); }
    // One rectangle to begin with, empty; the selection tools add to it.
    [[nodiscard]] std::vector<QRect>& Selections() { return selections_; }

private:
    std::string pathName_;
    std::vector<QRect> selections_;
};

}  // namespace brivel
