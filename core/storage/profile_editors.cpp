/*
 * Lists the profile page's editors in control order, so entry i is the editor with control
 * identifier 2251 + 5 i, and entries 30 and 31 are the start and end frame editors.
 */
#include "core/storage/profile_editors.h"

namespace kv2 {

namespace {

// A negative step tells the page to use the common step AP.pstep instead.
constexpr double kCommon = -1.0;
// Short aliases for the editor kinds, used in the table rows.
constexpr EditorKind T = EditorKind::Text;
constexpr EditorKind F = EditorKind::Float;
constexpr EditorKind I = EditorKind::Int;

// The array is sized by kProfileEditorCount, so more than 32 entries fail to compile. Text editors
// carry zero limits and step, and f1 and f2 have no settings key.
constexpr ProfileEditor kEditors[kProfileEditorCount] = {
    {"lid", "AP.p_lid", T, 0, 0, 0, nullptr},
    {"observer", "AP.p_oname", T, 0, 0, 0, nullptr},
    {"memo", "AP.p_memo", T, 0, 0, 0, nullptr},
    {"tme", "AP.p_tme", F, 0, 1000, 0.1, nullptr},
    {"lng", "AP.p_lng", F, 0, 360, kCommon, nullptr},
    {"lat", "AP.p_lat", F, -90, 90, kCommon, nullptr},
    {"alt", "AP.p_alt", F, -9999, 999999, 1, nullptr},
    {"tz", "AP.p_tz", I, -86400, 86400, 3600, nullptr},
    {"sid", "AP.p_sid", T, 0, 0, 0, nullptr},
    {"cam", "AP.p_cam", T, 0, 0, 0, nullptr},
    {"lens", "AP.p_lens", T, 0, 0, 0, nullptr},
    {"cap", "AP.p_cap", T, 0, 0, 0, nullptr},
    {"fovh", "AP.p_vx", F, 1, 360, kCommon, "AP.p_vxON"},  // 0 would map every pixel to the axis
    {"yx", "AP.p_yx", F, 0, 2, kCommon, "AP.p_yxON"},
    {"k4", "AP.p_k4", F, -1, 1, kCommon, "AP.p_k4ON"},
    {"k3", "AP.p_k3", F, -1, 1, kCommon, "AP.p_k3ON"},
    {"k2", "AP.p_k2", F, -1, 1, kCommon, "AP.p_k2ON"},
    {"dx", "AP.p_dx", F, -1000, 1000, 0.01, "AP.p_dxON"},
    {"dy", "AP.p_dy", F, -1000, 1000, 0.01, "AP.p_dyON"},
    {"atc", "AP.p_atc", F, 0, 100, 0.1, nullptr},
    {"az", "AP.p_az", F, 0, 360, kCommon, nullptr},
    {"ev", "AP.p_ev", F, -90, 90, kCommon, nullptr},
    {"rot", "AP.p_rot", F, -180, 180, kCommon, nullptr},
    {"levH", "AP.maxl", I, 0, 255, 1, nullptr},
    {"magH", "AP.maxm", F, -10, 30, kCommon, nullptr},
    {"bvf", "AP.bvf", F, -10, 10, 0.01, nullptr},
    {"levL", "AP.minl", I, 1, 255, 1, nullptr},
    {"magL", "AP.minm", F, -10, 30, kCommon, nullptr},
    {"ddl", "AP.p_dloffset", I, -255, 255, 1, nullptr},
    {"leap", "AP.p_maxleap", I, 1, 1000, 1, nullptr},
    {"f1", nullptr, I, -1, 10000, 1, nullptr},
    {"f2", nullptr, I, -1, 10000, 1, nullptr},
};

}  // namespace

std::span<const ProfileEditor> profileEditors() { return kEditors; }

}  // namespace kv2
