#include "core/storage/editor_limits.h"

namespace kv2 {

namespace {

constexpr EditorLimits kLimits[] = {
    // The date window of "read dir".
    {"AP.Y", 1980, 2200, "main"},
    {"AP.M", 1, 12, "main"},
    {"AP.D", 1, 31, "main"},
    {"AP.H", 0, 23, "main"},
    {"AP.days", 1, 3650, "main"},
    // Classification.
    {"AP.c_tmin", 0, 10, "class"},
    {"AP.c_smax", 1, 1000000, "class"},
    {"AP.c_vmax", 0, 1000, "class"},
    {"AP.c_vmin", 0, 1000, "class"},
    {"AP.c_cmax", 0, 10, "class"},
    {"AP.c_ddays", -100, 100, "class"},
    {"AP.c_Nr", 0, 20, "class"},
    {"AP.c_Nv", 0, 20, "class"},
    // Heights, peak hold, trimming and the magnitude scale.
    {"AP.a_km1", 1, 1000, "uty"},
    {"AP.a_km2", 1, 1000, "uty"},
    {"AP.a_h100", 1, 1000, "uty"},
    {"AP.a_h0", 0, 1000, "uty"},
    {"AP.peakf", 1, 1000, "uty"},
    {"AP.u_trimhead", 10, 100, "uty"},
    {"AP.u_trimtail", 10, 100, "uty"},
    {"AP.u_trimmag", -10, 10, "uty"},
    {"AP.magk1", -20, 0, "uty"},
    {"AP.magk2", -20, 0, "uty"},
    {"AP.magr", 4, 10, "uty"},
    // The mask editor; the star magnitude limit is also on the view page.
    {"AP.m_alev", -512, 0, "mask"},
    {"AP.m_slev", 0, 512, "mask"},
    {"AP.m_smax", 0, 512, "mask"},
    {"AP.m_size0", 1, 99, "mask"},
    {"AP.m_size1", 1, 99, "mask"},
    {"AP.m_size2", 1, 99, "mask"},
    {"AP.dispmag", -5, 11, "mask, view"},
    {"AP.m_asize", 1, 99, "mask"},
    {"AP.m_ssize", 1, 99, "mask"},
    {"AP.m_dlim", 1, 99, "mask"},
    {"AP.m_lx1", 0, 99, "mask"},
    {"AP.m_lx2", 0, 99, "mask"},
    {"AP.m_ly2", 0, 99, "mask"},
    {"AP.m_ly1", 0, 99, "mask"},
    // The trail map; AP.t_days is stored in the magnitude limit's place.
    {"AP.t_ra", 0, 359, "trail map"},
    {"AP.t_dec", -89, 89, "trail map"},
    {"AP.t_rot", 0, 359, "trail map"},
    {"AP.t_scale", 1, 179, "trail map"},
    {"AP.t_mag", 0, 15, "trail map"},
    {"AP.t_days", 0, 15, "trail map"},
    // The ground map and the height plot.
    {"AP.g_zoom", 1, 100, "ground map"},
    {"AP.g_h0", 1, 10000, "height plot"},
    {"AP.g_h1", 1, 10000, "height plot"},
    {"AP.g_h2", 1, 10000, "height plot"},
    {"AP.g_line", 1, 100, "height plot"},
};

}  // namespace

std::span<const EditorLimits> pageEditorLimits() { return kLimits; }

}  // namespace kv2
