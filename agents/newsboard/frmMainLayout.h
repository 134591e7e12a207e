#pragma once

#include <QSize>

#include <array>

// The window's designed sizes and the columns of its grid.
namespace newsboard::layout {

inline constexpr QSize Client(509, 377);
inline constexpr int FontPixels = 13;
inline constexpr int StatusBarHeight = 21;
inline constexpr int StatusPanelWidth = 250;
inline constexpr int RowHeight = 24;
// A dragged window this close to an edge of the work area snaps to it.
inline constexpr int SnapDistance = 10;

inline constexpr int ColumnCount = 9;
inline constexpr int FixedColumns = 2;
inline constexpr std::array<int, ColumnCount> DesignWidths = {15, 27, 328, 132, 64, 64, 64, 64, 64};
inline constexpr std::array<int, 6> HiddenColumns = {0, 4, 5, 6, 7, 8};

// Columns of a record row.
inline constexpr int ColId = 0;
inline constexpr int ColNumber = 1;
inline constexpr int ColTitle = 2;
inline constexpr int ColDate = 3;
inline constexpr int ColLink = 4;
inline constexpr int ColIconIndex = 5;

// The title's icon: drawn at 16 x 16, its left edge this far left of the cell's right edge.
inline constexpr int IconSize = 16;
inline constexpr int IconFromRight = 18;
inline constexpr int IconFromTop = 4;

inline constexpr int RefreshMs = 900000;
inline constexpr int EndCheckMs = 1000;

// The images of cIcons, by index.
inline constexpr std::array<const char*, 41> IconNames = {
    "info",         "help",         "ok_button",   "warning",       "alert",       "favorite",   "favorite2",
    "light_on",     "clock",        "bookmark",    "flag_blue",     "flag_green",  "flag_red",   "internet",
    "link",         "mail",         "note_text",   "pin_blue",      "pin_green",   "pin_red",    "place",
    "place_blue",   "place_green",  "place_red",   "remove_button", "secure",      "secure_err", "secure_ok",
    "smiley_angry", "smiley_happy", "smiley_kiss", "smiley_laugh",  "smiley_love", "smiley_sad", "smiley_wink",
    "stats",        "tag_grey",     "tag_blue",    "tag_green",     "tag_red",     "task",
};

}  // namespace newsboard::layout
