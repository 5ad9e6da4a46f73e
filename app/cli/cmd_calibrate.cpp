// kv2cli calibrate: star links, profile adjustment and photometric fit of
// one clip, with the resulting profile printed and optionally saved in PROF.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/cli/command.h"
#include "astro/bmp_file.h"
#include "astro/calibration_sequence.h"
#include "astro/clip_time.h"
#include "astro/lens_model.h"
#include "astro/mask_auto.h"
#include "astro/mask_layer.h"
#include "astro/photometric_fit.h"
#include "astro/picture_file.h"
#include "astro/profile_calibration.h"
#include "core/app_state.h"
#include "core/cell_table.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/table_schemas.h"
#include "core/xml_record.h"

namespace kv2::cli {
namespace {

namespace fs = std::filesystem;

// The record's profile columns into the current profile (only when the
// record carries one: yx of at least 0.001), its station, clock offset and
// frame size always.
void profileFromClipLine(AppState& st, CKTABLE& clips, int line) {
  CameraProfile& p = st.settings.profile;
  if (clips.GetInt(line, ClipCol::cx) > 0) st.settings.cx = clips.GetInt(line, ClipCol::cx);
  if (clips.GetInt(line, ClipCol::cy) > 0) st.settings.cy = clips.GetInt(line, ClipCol::cy);
  p.p_tz = clips.GetInt(line, ClipCol::tz);
  p.p_lng = clips.GetFloat(line, ClipCol::lng);
  p.p_lat = clips.GetFloat(line, ClipCol::lat);
  p.p_alt = clips.GetFloat(line, ClipCol::alt);
  if (!(clips.GetFloat(line, ClipCol::yx) >= 0.001f)) return;
  p.p_az = clips.GetFloat(line, ClipCol::az);
  p.p_ev = clips.GetFloat(line, ClipCol::ev);
  p.p_rot = clips.GetFloat(line, ClipCol::rot);
  p.p_vx = clips.GetFloat(line, ClipCol::vx);
  p.p_yx = clips.GetFloat(line, ClipCol::yx);
  p.p_dx = clips.GetFloat(line, ClipCol::dx);
  p.p_dy = clips.GetFloat(line, ClipCol::dy);
  p.p_k4 = clips.GetFloat(line, ClipCol::k4);
  p.p_k3 = clips.GetFloat(line, ClipCol::k3);
  p.p_k2 = clips.GetFloat(line, ClipCol::k2);
  p.p_atc = clips.GetFloat(line, ClipCol::atc);
  if (clips.GetInt(line, ClipCol::maxLev) >= 1) {
    st.settings.bvf = clips.GetFloat(line, ClipCol::BVF);
    st.settings.maxl = clips.GetInt(line, ClipCol::maxLev);
    st.settings.maxm = clips.GetFloat(line, ClipCol::maxMag);
    st.settings.minl = clips.GetInt(line, ClipCol::minLev);
    st.settings.minm = clips.GetFloat(line, ClipCol::mimMag);
  }
}

// The profile columns of the current profile into a clip line.
void profileToClipLine(AppState& st, CKTABLE& clips, int line) {
  const CameraProfile& p = st.settings.profile;
  const Settings& s = st.settings;
  clips.SetInt(line, ClipCol::oline, -1);
  clips.SetInt(line, ClipCol::tz, p.p_tz);
  clips.SetFloat(line, ClipCol::tme, s.p_tme);
  clips.SetText(line, ClipCol::lid, p.p_lid);
  clips.SetText(line, ClipCol::sid, p.p_sid);
  clips.SetFloat(line, ClipCol::lng, p.p_lng);
  clips.SetFloat(line, ClipCol::lat, p.p_lat);
  clips.SetFloat(line, ClipCol::alt, p.p_alt);
  clips.SetInt(line, ClipCol::cx, s.cx);
  clips.SetInt(line, ClipCol::cy, s.cy);
  clips.SetInt(line, ClipCol::interlaced, s.p_inter);
  clips.SetInt(line, ClipCol::bbf, s.p_bbf);
  clips.SetInt(line, ClipCol::head, s.p_head);
  clips.SetText(line, ClipCol::observer, p.p_oname);
  clips.SetText(line, ClipCol::cam, p.p_cam);
  clips.SetText(line, ClipCol::lens, p.p_lens);
  clips.SetText(line, ClipCol::cap, p.p_cap);
  clips.SetText(line, ClipCol::memo, p.p_memo);
  const int floats[] = {ClipCol::az, ClipCol::ev, ClipCol::rot, ClipCol::vx,
                        ClipCol::yx, ClipCol::dx, ClipCol::dy,  ClipCol::k4,
                        ClipCol::k3, ClipCol::k2, ClipCol::atc};
  const float values[] = {p.p_az, p.p_ev, p.p_rot, p.p_vx, p.p_yx, p.p_dx,
                          p.p_dy, p.p_k4, p.p_k3,  p.p_k2, p.p_atc};
  for (size_t i = 0; i < std::size(floats); ++i) clips.SetFloat(line, floats[i], values[i]);
  clips.SetFloat(line, ClipCol::BVF, s.bvf);
  clips.SetInt(line, ClipCol::maxLev, s.maxl);
  clips.SetFloat(line, ClipCol::maxMag, s.maxm);
  clips.SetInt(line, ClipCol::minLev, s.minl);
  clips.SetFloat(line, ClipCol::mimMag, s.minm);
  clips.SetInt(line, ClipCol::Lmrgn, s.m_lx1);
  clips.SetInt(line, ClipCol::Rmrgn, s.m_lx2);
  clips.SetInt(line, ClipCol::Dmrgn, s.m_ly1);
  clips.SetInt(line, ClipCol::Umrgn, s.m_ly2);
}

bool hasStarMask(const FrameImage& layer) {
  for (size_t i = 0; i < layer.pixels.size(); i += 3)
    if ((layer.pixels[i] & ~kMaskOptional & 0xFF) == kMaskScintillation) return true;
  return false;
}

// Makes the clip current as far as calibration needs: its record (and its
// analysis record when there is one), time, still image and mask layer.
int loadClip(AppState& st, const std::string& dir, const std::string& base, bool remask) {
  CKTABLE& clips = *st.clips;
  const int line = clips.AppendLine();
  clips.SetText(line, ClipCol::directory, dir.c_str());
  clips.SetText(line, ClipCol::clip_name, base.c_str());
  clips.SetInt(line, ClipCol::oline, -1);
  const std::string stem = dir + "/" + base;
  if (ReadClipRecord(stem + ".xml", "halcyra_record", clips, line) <= 0) {
    ShowMessage("Cannot read %s.xml", stem.c_str());
    return -1;
  }
  if (fs::exists(stem + "A.XML")) ReadClipRecord(stem + "A.XML", "korvane_record", clips, line);
  st.currentClip = line;
  profileFromClipLine(st, clips, line);

  ClipTime& t = st.astro.clipTime;
  t.year = clips.GetInt(line, ClipCol::y);
  t.month = clips.GetInt(line, ClipCol::mo);
  t.day = clips.GetInt(line, ClipCol::d);
  t.hour = clips.GetInt(line, ClipCol::h);
  t.minute = clips.GetInt(line, ClipCol::m);
  t.second = clips.GetFloat(line, ClipCol::s);
  t.offset = clips.GetInt(line, ClipCol::tz);
  updateClipTime(st.astro.leapSeconds, st.settings.profile.p_lng, &t);

  int read = 0;
  for (const char* suffix : {"S.BMP", "P.BMP", "S.JPG", "P.JPG"}) {
    const std::string path = stem + suffix;
    if (!fs::exists(path)) continue;
    const std::string s = suffix;
    read = s.find("BMP") != std::string::npos ? readBmp(path, &st.stillImage, &st.settings)
                                              : readPicture(path, &st.stillImage, &st.settings);
    if (read) break;
  }
  if (!read) {
    ShowMessage("%s has no still image", stem.c_str());
    return -1;
  }
  FrameImage layer;
  if (fs::exists(stem + "N.BMP") && readBmp(stem + "N.BMP", &layer, &st.settings) &&
      layerWidth(layer) == layerWidth(st.stillImage) &&
      layerHeight(layer) == layerHeight(st.stillImage)) {
    st.maskLayer = layer;
  } else {
    if (fs::exists(stem + "M.BMP") && readBmp(stem + "M.BMP", &layer, &st.settings) &&
        layerWidth(layer) == layerWidth(st.stillImage) &&
        layerHeight(layer) == layerHeight(st.stillImage)) {
      st.maskLayer = layer;
      importCaptureMask(&st.maskLayer);
    } else {
      initialMaskLayer(st.stillImage, &st.maskLayer);
    }
    addTextBand(&st.maskLayer, clips.GetInt(line, ClipCol::sipos),
                clips.GetInt(line, ClipCol::sisize));
  }
  st.settings.cx = layerWidth(st.stillImage);
  st.settings.cy = layerHeight(st.stillImage);
  if (remask || !hasStarMask(st.maskLayer))
    starMask(&st.maskLayer, st.settings.m_slev, st.settings.m_ssize, st.settings.m_smax);
  buildRadialTable(st.settings.profile, st.settings.cx, &st.astro.lens.radial);
  deriveLine(st);
  return line;
}

// A profile name is a plain file name ending in .XML: no directories.
bool plainProfileName(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) return false;
  if (name == "." || name == "..") return false;
  return name.size() > 4 &&
         (name.substr(name.size() - 4) == ".XML" || name.substr(name.size() - 4) == ".xml");
}

int runCalibrate(const Args& args) {
  if (args.positional().size() != 1) {
    std::fprintf(stderr, "usage: kv2cli calibrate CLIPDIR/BASE [--full] [--save-profile NAME]\n");
    return 2;
  }
  const std::string saveName = args.value("save-profile");
  if (args.has("save-profile") && !plainProfileName(saveName)) {
    std::fprintf(stderr,
                 "kv2cli calibrate: --save-profile takes a plain file name ending in .XML\n");
    return 2;
  }
  const fs::path clipPath(args.positional()[0]);
  const std::string dir = clipPath.has_parent_path() ? clipPath.parent_path().string() : ".";
  const std::string base = clipPath.filename().string();
  int status = 1;
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& st = appState();
    // The settings file keeps its profile: the result is printed and saved
    // only as a profile file.
    const Settings kept = st.settings;
    const std::string keptName = st.currentProfileName;
    if (loadClip(st, dir, base, args.has("smask")) >= 0) {
      const CalibrationOutcome out = calibrateLoadedClip(st, args.has("full"));
      const CameraProfile& p = st.settings.profile;
      std::printf("%s\n", st.calibration.summaryLabel.c_str());
      std::printf(
          "az %.4f ev %.4f rot %.4f fovh %.4f yx %.5f dx %.3f dy %.3f k4 %.5f k3 %.5f "
          "k2 %.5f\n",
          p.p_az, p.p_ev, p.p_rot, p.p_vx, p.p_yx, p.p_dx, p.p_dy, p.p_k4, p.p_k3, p.p_k2);
      std::printf("%s\n", st.calibration.lineLabel.c_str());
      status = out.fitPoints > 0 ? 0 : 1;
      if (status == 0 && !saveName.empty()) {
        const std::string profDir = st.programDir + "/PROF";
        std::error_code ec;
        fs::create_directories(profDir, ec);
        CKTABLE& clips = *st.clips;
        const int line = clips.AppendLine();
        profileToClipLine(st, clips, line);
        if (SaveClipRecord(profDir + "/" + saveName, clips, line)) {
          std::printf("profile saved: PROF/%s\n", saveName.c_str());
        } else {
          status = 1;
        }
        clips.DeleteLine(line);
      }
    }
    st.settings = kept;
    st.currentProfileName = keptName;
  });
  return started < 0 ? 2 : started ? status : 1;
}

CommandRegistration registration({
    "calibrate",
    "star links, profile adjustment and photometric fit of one clip",
    "usage: kv2cli calibrate CLIPDIR/BASE [--full] [--save-profile NAME] [--smask] [--home DIR]\n\n"
    "Loads the clip (capture record, its analysis record when there is one, the still\n"
    "image S.BMP or P.BMP, the mask layer from N.BMP or M.BMP), links the stars of\n"
    "its star masks to the catalogue and fits the pointing as \"ADJUST\" does, with a\n"
    "search radius that narrows from three times AP.m_dlim down to AP.m_dlim. With\n"
    "--full the links are made again and \"adj pos all\" fits every parameter whose ON\n"
    "flag is set. Then the photometric line is fitted. Prints the profile summary,\n"
    "the fitted profile values and the photometric line. The settings file is left\n"
    "as it was; --save-profile NAME writes the profile as PROF/NAME (NAME a plain file\n"
    "name ending in .XML). --smask builds the star mask again first.\n",
    {{"full", false, "also run \"adj pos all\"", ""},
     {"save-profile", true, "write the profile into PROF", "NAME"},
     {"smask", false, "rebuild the star mask before linking", ""}},
    runCalibrate,
});

}  // namespace
}  // namespace kv2::cli
