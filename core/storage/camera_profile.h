// The camera profile: station, pointing, rotation, scale, centre offset, lens
// distortion and refraction constant of one fixed camera. It is part of the
// settings block; the field names are the settings keys without "AP.".
#pragma once

namespace kv2 {

struct CameraProfile {
  float p_lng = 139.0f;  // station longitude, degrees east, 0..360
  float p_lat = 35.0f;   // station latitude, degrees north
  float p_alt = 30.0f;   // station height above sea level, metres
  int p_tz = 21600;      // clock offset from UTC, seconds (clock = UTC + offset)
  float p_az = 180.0f;   // azimuth of the optical axis, degrees from north through east
  float p_ev = 45.0f;    // elevation of the optical axis, degrees
  float p_rot = 0.0f;    // rotation about the optical axis, degrees, -180..180
  float p_vx = 56.0f;    // horizontal field of view ("fovh"), degrees
  float p_yx = 1.0f;     // horizontal stretch of x offsets (pixel aspect)
  float p_dx = 0.0f;     // optical axis offset from the image centre, pixels
  float p_dy = 0.0f;
  float p_k4 = 0.0f;  // radial distortion coefficients; k1 = 1 - k2 - k3 - k4
  float p_k3 = 0.06f;
  float p_k2 = -0.03f;
  float p_atc = 58.3f;       // refraction constant, arcseconds
  float p_ddpix = 0.00001f;  // adjustment convergence limit, pixels
  int p_vxON = 1, p_yxON = 1, p_dxON = 1, p_dyON = 1, p_k4ON = 0, p_k3ON = 1, p_k2ON = 1;
  char p_lid[256] = {};
  char p_sid[256] = {};
  char p_oname[256] = {};
  char p_cam[256] = {};
  char p_lens[256] = {};
  char p_cap[256] = {};
  char p_memo[256] = {};
};

}  // namespace kv2
