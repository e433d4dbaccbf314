#pragma once
// "Select Colour": the red, green and blue of one pixel as decimal numbers and the colour as #RRGGBB,
// shown to be read or copied; nothing typed here is used.
#include <QDialog>

#include <cstdint>

namespace brivel {

class CSelectColourDlg : public QDialog {
public:
    // `colour` is 0xRRGGBB. The Colour field has the focus, its text selected for copying.
    explicit CSelectColourDlg(std::uint32_t colour, QWidget* parent = nullptr);
};

}  // namespace brivel
