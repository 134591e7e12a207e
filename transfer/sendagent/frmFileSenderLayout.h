/*
 * Holds the geometry of the sender window as compile-time rectangles, plus a table that pairs each
 * caption label with its value label. The table refers to the labels through pointers to members,
 * so it exists without a window and one loop can create and fill all the rows. The initial value
 * texts are the constants that ResetAttr writes back, which keeps a new window and a reset one
 * alike.
 */
#pragma once

#include "transfer/sendagent/frmFileSender.h"
#include "transfer/sendagent/frmFileSenderBounds.h"
#include "transfer/sendagent/frmFileSenderTexts.h"

#include <QRect>
#include <QStringView>

// The window's places, designed in twips and shown in pixels at 96 dpi (15 twips a pixel).
namespace sendagent::layout {

// The division drops any remainder: 100 twips would give 6 pixels. The figures used here are all
// multiples of 15, so they convert exactly; keep new ones so.
constexpr QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// In pixels: left -792, top 248, width 320, height 290.
inline constexpr QRect Window = twips(-11880, 3720, 4800, 4350);

// The caption and value label of each row; the value sits left of its caption.
struct Row {
    QLabel* frmFileSender::*caption;
    const char* captionName;
    // A view owns no characters, so it must point at text that outlives the table, such as a
    // literal.
    QStringView captionText;
    QRect captionPlace;
    QLabel* frmFileSender::*value;
    const char* valueName;
    QStringView valueText;
    QRect valuePlace;
};
// Rows follow each other every 330 twips, 22 pixels. The eighth starts at 154 and ends at 176,
// where Label2 begins, so another row means moving everything below.
inline const Row Rows[] = {
    {&frmFileSender::lblFileName, "lblFileName", texts::FileName, twips(2850, 0, 2010, 330),
     &frmFileSender::lblFileNameV, "lblFileNameV", u"", twips(0, 0, 2925, 330)},
    {&frmFileSender::lblFileSize, "lblFileSize", texts::FileSize, twips(2850, 330, 2010, 330),
     &frmFileSender::lblFileSizeV, "lblFileSizeV", texts::ZeroBytes, twips(0, 330, 2925, 330)},
    {&frmFileSender::lblUpSize, "lblUpSize", texts::UpSize, twips(2850, 660, 2010, 330), &frmFileSender::lblUpSizeV,
     "lblUpSizeV", texts::ZeroBytes, twips(0, 660, 2925, 330)},
    {&frmFileSender::lblRemSize, "lblRemSize", texts::RemSize, twips(2850, 990, 2010, 330), &frmFileSender::lblRemSizeV,
     "lblRemSizeV", texts::ZeroBytes, twips(0, 990, 2925, 330)},
    {&frmFileSender::lblSpeed, "lblSpeed", texts::Speed, twips(2820, 1320, 2040, 330), &frmFileSender::lblSpeedV,
     "lblSpeedV", texts::ZeroSpeed, twips(0, 1320, 2925, 330)},
    {&frmFileSender::lblElapT, "lblElapT", texts::ElapT, twips(2850, 1650, 2010, 330), &frmFileSender::lblElapTV,
     "lblElapTV", texts::ZeroTime, twips(-30, 1650, 2955, 330)},
    {&frmFileSender::lblRemT, "lblRemT", texts::RemT, twips(2820, 1980, 2040, 330), &frmFileSender::lblRemTV,
     "lblRemTV", texts::ZeroTime, twips(-30, 1980, 2955, 330)},
    {&frmFileSender::lblStatus, "lblStatus", texts::Status, twips(2820, 2310, 2040, 330), &frmFileSender::lblStatusV,
     "lblStatusV", texts::NoStatus, twips(0, 2310, 2925, 330)},
};

// Top -22 and height 22: it lies wholly above the window's upper edge.
inline constexpr QRect Label1 = twips(0, -330, 5415, 330);
inline constexpr QRect Label2 = twips(-180, 2640, 5415, 180);
inline constexpr QRect PB = twips(0, 2670, 4800, 315);
inline constexpr QRect chkClose = twips(1410, 3090, 3345, 255);
inline constexpr QRect btnCancel = twips(2700, 3420, 1020, 885);
inline constexpr QRect btnSend = twips(3750, 3420, 1020, 885);

inline constexpr int FontPixels = 12;  // Tahoma 9 pt at 96 dpi

}  // namespace sendagent::layout
