#include "astro/calibration/profile_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_file.h"
#include "astro/calibration/star_links.h"
#include "astro/refraction.h"
#include "astro/spherical.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"

namespace kv2 {
namespace {

constexpr double kDeg = M_PI / 180.0;

void refreshCalibrationPages() {
  uiHooks().refreshPage(PageId::MaskEditor);
  uiHooks().refreshPage(PageId::ProfileAnalyze);
}

// The forward mapping without the 0.8 x p_vx limit (the zenith may lie far
// outside the field).
void projectUnlimited(const CameraProfile& p, int cx, int cy, LensTables* tables, double azDeg,
                      double elDeg, double* x, double* y) {
  const double h = apparentFromTrueElevation(&tables->refraction, p.p_atc, elDeg);
  const double z = (90.0 - h) * kDeg, z0 = (90.0 - p.p_ev) * kDeg;
  const double dA = (azDeg - p.p_az) * kDeg;
  const double f = std::acos(std::clamp(
      std::cos(dA) * std::sin(z0) * std::sin(z) + std::cos(z0) * std::cos(z), -1.0, 1.0));
  *x = cx * 0.5 + p.p_dx;
  *y = cy * 0.5 + p.p_dy;
  if (f < 0.000001 || p.p_vx < 0.00001f) return;
  const double v = std::sin(dA) * std::sin(z) / std::sin(f);
  const double i = v >= 1 ? M_PI / 2 : v <= -1 ? -M_PI / 2 : std::asin(v);
  double j = std::cos(z) > std::cos(z0) * std::cos(f) ? (i < 0 ? i + 2 * M_PI : i) : M_PI - i;
  const double k = distortRadius(p, tables->radial, f * cx / (p.p_vx * kDeg));
  const double l = k * std::sin(j), m = k * std::cos(j);
  const double rot = p.p_rot * kDeg;
  *x = (l * std::cos(rot) - m * std::sin(rot)) * p.p_yx + cx * 0.5 + p.p_dx;
  *y = l * std::sin(rot) + m * std::cos(rot) + cy * 0.5 + p.p_dy;
}

}  // namespace

AdjustTarget adjustTargetOf(CalibrationLayerState& state) {
  AdjustTarget t;
  t.profile = &state.settings.profile;
  t.lens = &state.astro.lens;
  t.cx = state.settings.cx;
  t.cy = state.settings.cy;
  t.points = &state.calibration.fitPoints;
  return t;
}

double meanPixelError(CalibrationLayerState& state) {
  return meanPixelError(adjustTargetOf(state));
}

std::string profileSummary(CalibrationLayerState& state) {
  const int n = buildFitPoints(state);
  const int links = static_cast<int>(state.calibration.links.size());
  char text[256];
  if (n == 0) {
    std::snprintf(text, sizeof text, "mask %d  link %d", links, 0);
  } else {
    const AdjustTarget t = adjustTargetOf(state);
    double pixSum = 0, pixMax = 0, degSum = 0, degMax = 0;
    for (const FitPoint& f : state.calibration.fitPoints) {
      double x, y, az, ev;
      projectToPixel(*t.profile, t.cx, t.cy, t.lens, f.az, f.ev, &x, &y);
      const double d = std::hypot(x - f.x, y - f.y);
      pixSum += d;
      pixMax = std::max(pixMax, d);
      pixelToHorizontal(*t.profile, t.cx, t.cy, t.lens, f.x, f.y, &az, &ev);
      const double a = angularDistanceDeg(static_cast<float>(az), static_cast<float>(ev),
                                          static_cast<float>(f.az), static_cast<float>(f.ev));
      degSum += a;
      degMax = std::max(degMax, a);
    }
    const ClipTime& c = state.astro.clipTime;
    std::snprintf(text, sizeof text,
                  "mask %d  link %d\ndpix avr%7.3f max%7.3f\nddeg avr%7.3f max%7.3f\n"
                  "(%4d/%02d/%02d %02d:%02d:%02.2f)",
                  links, n, pixSum / n, pixMax, degSum / n, degMax, c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
  }
  state.calibration.summaryLabel = text;
  return text;
}

int adjustProfile(CalibrationLayerState& state) {
  if (buildFitPoints(state) == 0) {
    ShowMessage("Please make m-s link before adjusting");
    return -1;
  }
  profileSummary(state);
  RunControl& control = runControl();
  control.stopRequested = 0;
  int passes = 0;
  const AdjustTarget target = adjustTargetOf(state);
  // The worker owns the profile and the lens tables until it closes the
  // dialog; the user-interface thread only runs the dialog meanwhile.
  std::thread worker([&] {
    passes = runAdjustment(target, &control.stopRequested, [](int r, double change) {
      char line[64];
      std::snprintf(line, sizeof line, "retry count=%d ddpix = %.7f", r, change);
      uiHooks().setProgressText(2, line);
    });
    mainThreadQueue().post(WM_CLOSE_PROGRESS);
  });
  ProgressDialogSpec spec;
  spec.line1 = "profile adjust running";
  uiHooks().runProgressDialog(spec);
  worker.join();
  // A close message the dialog did not take (it closed first) is not left
  // for the next dialog.
  Message m;
  std::vector<Message> others;
  while (mainThreadQueue().tryTake(m))
    if (m.number != WM_CLOSE_PROGRESS) others.push_back(m);
  for (const Message& o : others) mainThreadQueue().post(o);
  profileSummary(state);
  refreshCalibrationPages();
  return passes;
}

int adjustPointing(CalibrationLayerState& state) {
  if (buildFitPoints(state) == 0) {
    ShowMessage("Please make m-s link before adjusting");
    return 0;
  }
  profileSummary(state);
  if (state.calibration.fitPoints.size() == 1)
    ShowMessage("link is only one.\nJust adjust az, elv only");
  runPointing(adjustTargetOf(state));
  profileSummary(state);
  refreshCalibrationPages();
  return 1;
}

int adjustAndCalibrate(CalibrationLayerState& state, const ClipReloader& reload) {
  Settings& s = state.settings;
  // From the profile on the page, as batch calibration and kv2cli calibrate
  // do: a clip without a saved or captured star mask gets one from its still.
  if (!hasStarMask(state.maskLayer)) starMask(&state.maskLayer, s.m_slev, s.m_ssize, s.m_smax);
  const CalibrationOutcome out = calibrateLoadedClip(state, false, true);
  if (!out.verdict.accepted) {
    // The clip keeps the profile of its record and no links of the refused
    // fit; the verdict stays for the record an analysis writes next.
    const CalibrationVerdict verdict = out.verdict;
    if (reload) reload(state);
    clearLinks(state);
    state.calibration.verdict = verdict;
    ShowMessage("The clip was %s (%s).\nThe clip keeps the profile it had.",
                verdictText(verdict).c_str(), verdictEvidence(verdict).c_str());
  }
  profileSummary(state);
  refreshCalibrationPages();
  return out.verdict.accepted ? out.fitPoints : 0;
}

namespace {

// The profile and photometric calibration points a batch starts each clip
// from, in place of those of the clip's earlier record.
void applyBatchStart(CalibrationLayerState& state) {
  const CalibrationStart& start = state.calibration.batchStart;
  if (!start.set) return;
  Settings& s = state.settings;
  s.profile = start.profile;
  s.maxl = start.maxl;
  s.maxm = start.maxm;
  s.minl = start.minl;
  s.minm = start.minm;
  s.bvf = start.bvf;
  buildRadialTable(s.profile, s.cx, &state.astro.lens.radial);
  deriveLine(state);
}

// The night pass of a batch: a clip its own stars could not calibrate takes
// the profile and photometric line of the calibrated clip chosen for it, and
// keeps no star links. False when the clip has no such donor.
bool takeNightProfile(CalibrationLayerState& state) {
  CalibrationState& c = state.calibration;
  const int line = state.currentClip;
  if (!state.clips || line < 0 || line >= static_cast<int>(c.nightDonors.size())) return false;
  const int donor = c.nightDonors[line];
  if (donor < 0 || donor >= state.clips->lineCount()) return false;
  Settings& s = state.settings;
  if (!calibrationFromRecord(s, *state.clips, donor)) return false;
  buildRadialTable(s.profile, s.cx, &state.astro.lens.radial);
  deriveLine(state);
  clearLinks(state);
  CalibrationVerdict& v = c.verdict;
  v = CalibrationVerdict{};
  v.asked = true;
  v.reason = c.nightReasons[line];
  v.nightProfile = state.clips->GetTextOrEmpty(donor, ClipCol::clip_name);
  return true;
}

}  // namespace

CalibrationStart calibrationStartOf(const Settings& s) {
  CalibrationStart start;
  start.set = true;
  start.profile = s.profile;
  start.maxl = s.maxl;
  start.maxm = s.maxm;
  start.minl = s.minl;
  start.minm = s.minm;
  start.bvf = s.bvf;
  return start;
}

void beginBatchCalibration(CalibrationLayerState& state) {
  state.calibration.batchFallback = calibrationStartOf(state.settings);
  state.calibration.batchStart = state.calibration.batchFallback;
}

void startClipCalibration(CalibrationLayerState& state, int line) {
  CalibrationState& c = state.calibration;
  if (!c.batchFallback.set) return;
  const bool known =
      line >= 0 && line < static_cast<int>(c.clipStarts.size()) && c.clipStarts[line].set;
  c.batchStart = known ? c.clipStarts[line] : c.batchFallback;
}

void endBatchCalibration(CalibrationLayerState& state) {
  state.calibration.batchStart = CalibrationStart{};
  state.calibration.batchFallback = CalibrationStart{};
}

int calibrateClip(CalibrationLayerState& state, const ClipReloader& reload) {
  Settings& s = state.settings;
  if (state.clips && state.currentClip >= 0 && state.currentClip < state.clips->lineCount())
    state.clips->SetFloat(state.currentClip, ClipCol::errm, -1.0f);
  state.calibration.verdict = CalibrationVerdict{};
  if (!s.a_pos) {
    // The photometric line alone, on links under the clip's own profile; a
    // clip without a saved or captured star mask gets one from its still, or
    // it has no star images to link.
    if (!hasStarMask(state.maskLayer)) starMask(&state.maskLayer, s.m_slev, s.m_ssize, s.m_smax);
    autoLinkSequence(state);
    if (s.a_M) fitPhotometry(state);
    uiHooks().refreshPage(PageId::MaskEditor);
    return 1;
  }
  if (takeNightProfile(state)) {
    uiHooks().refreshPage(PageId::MaskEditor);
    return 1;
  }
  applyBatchStart(state);
  // A clip without a saved or captured star mask gets one from its still,
  // as kv2cli calibrate does; with AP.a_remake a failed fit tries once more
  // on a star mask built again.
  bool rebuilt = false;
  if (!hasStarMask(state.maskLayer)) {
    starMask(&state.maskLayer, s.m_slev, s.m_ssize, s.m_smax);
    rebuilt = true;
  }
  CalibrationOutcome out = calibrateLoadedClip(state, false, s.a_M != 0);
  if (!out.verdict.accepted && !rebuilt && s.a_remake) {
    starMask(&state.maskLayer, s.m_slev, s.m_ssize, s.m_smax);
    out = calibrateLoadedClip(state, false, s.a_M != 0);
  }
  if (!out.verdict.accepted) {
    const CalibrationVerdict verdict = out.verdict;
    if (s.a_maskc && uiHooks().ask("M-S link error is too bog\n OK to ignore, cancel to break",
                                   true) != Answer::Yes)
      return 0;
    // The clip keeps the profile of its record, and no links of a wrong fit.
    if (reload) reload(state);
    clearLinks(state);
    state.calibration.verdict = verdict;
  }
  uiHooks().refreshPage(PageId::MaskEditor);
  return 1;
}

void nudgeAxis(CalibrationLayerState& state, int axis, int sign) {
  CameraProfile& p = state.settings.profile;
  const int cx = state.settings.cx, cy = state.settings.cy;
  LensTables* lens = &state.astro.lens;
  const double step = state.settings.pstep * (sign < 0 ? -1 : 1);
  const double cX = cx * 0.5 + p.p_dx, cY = cy * 0.5 + p.p_dy;
  const double pX = cX + (axis == 0 ? step : 0), pY = cY + (axis == 0 ? 0 : step);
  double zX, zY;
  projectUnlimited(p, cx, cy, lens, 0.0, 89.9999, &zX, &zY);
  double az, ev;
  pixelToHorizontal(p, cx, cy, lens, pX, pY, &az, &ev);
  double change;
  if (p.p_ev > 80) {
    change = az - p.p_az;
  } else {
    const double fromC = std::atan2(zY - cY, zX - cX) / kDeg;
    const double fromP = std::atan2(zY - pY, zX - pX) / kDeg;
    change = fromC - fromP;
  }
  double rot = p.p_rot + change;
  while (rot < 0) rot += 360;
  while (rot >= 360) rot -= 360;
  p.p_rot = static_cast<float>(rot);
  p.p_az = static_cast<float>(az);
  p.p_ev = static_cast<float>(ev);
  uiHooks().refreshPage(PageId::View);
  uiHooks().refreshPage(PageId::MaskEditor);
  uiHooks().refreshPage(PageId::ProfileAnalyze);
}

}  // namespace kv2
