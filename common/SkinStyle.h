#pragma once

#include <QString>

#include <array>

class QWidget;

namespace platform {
class SkinFramework;
}

// The looks that a style name on the command line can choose. Shared by the window tools that
// take a style name; each tool loads the files under its own folder and records under its own
// procedure names.
namespace common {

struct SkinStyle {
    const char* name;      // compared exactly, case-sensitively, untrimmed
    const char* skinFile;  // under the tool's skin folder, "\" between folders
    const char* colourFile;
    const char* imageFile;  // command-bar resource images; "" loads none
    const char* imageColourFile;
};

inline constexpr std::array<SkinStyle, 7> kSkinStyles{{
    {"Vtx Black O7", "Resource\\Styles\\VtxO07.aws", "NormalBlack.ini", "Resource\\Styles\\VtxO07.ars",
     "Office2007Black.ini"},
    {"Vtx Blue O7", "Resource\\Styles\\VtxO07.aws", "NormalBlue.ini", "", ""},
    {"Vtx Silver O7", "Resource\\Styles\\VtxO07.aws", "NormalSilver.ini", "Resource\\Styles\\VtxO07.ars",
     "Office2007Silver.ini"},
    {"Vtx Aqua O7", "Resource\\Styles\\VtxO07.aws", "NormalAqua.ini", "Resource\\Styles\\VtxO07.ars",
     "Office2007Aqua.ini"},
    {"Vtx Black O10", "Resource\\Styles\\VtxO10.aws", "NormalBlack.ini", "Resource\\Styles\\VtxO10.ars",
     "Office2010Black.ini"},
    {"Vtx Blue O10", "Resource\\Styles\\VtxO10.aws", "NormalBlue.ini", "Resource\\Styles\\VtxO10.ars",
     "Office2010Blue.ini"},
    {"Vtx Silver O10", "Resource\\Styles\\VtxO10.aws", "NormalSilver.ini", "Resource\\Styles\\VtxO10.ars",
     "Office2010Silver.ini"},
}};

// The modules the skin framework is told to leave undrawn, in this order.
inline constexpr std::array<const char*, 6> kUnskinnedModules{"msado15.dll",      "msdard.dll",    "msjet40.dll",
                                                              "msjetoledb40.dll", "msjiter40.dll", "msjint40.dll"};

// The style of that exact name, or nullptr: any other name keeps the default look.
const SkinStyle* findSkinStyle(const QString& name);

// `folder` (ending in a separator) followed by a relative path written with "\".
QString skinPath(const QString& folder, const char* relative);

class Trap;

// Tells the framework to leave the modules undrawn and loads the skin of the style that `name`
// chooses, from under `folder`; a failed load is one record of `trap`. Answers the style, or
// nullptr for the default look, so that a caller can load what else the style names.
const SkinStyle* loadSkinStyle(platform::SkinFramework& skin, const QString& folder, const QString& name, Trap& trap);

// Hands the window to the framework when a skin was loaded (without one there is nothing to
// draw, and no record) and switches option 1 on whatever happened.
void applySkin(platform::SkinFramework& skin, QWidget* window, Trap& trap);

}  // namespace common
