/*
 * Classifies object rows and places their trajectories, both for new rows at the end of a run and
 * when the user re-classes. Each path sets the type, matches the object to a stream using the sky
 * at the current clip time, places the start point and, when a stream was chosen, the end point on
 * its radiant. reclassAll loads each clip through the loadClip hook before handling its rows, so
 * the sky matches that clip. Summaries and saving go through the clipSummary and saveRecord hooks,
 * and each selection handler updates the stream table's sel flags.
 */
#include "analysis/classification_ops.h"

#include <cstdio>
#include <string>

#include "analysis/analysis_layer_state.h"
#include "analysis/classification_type.h"
#include "analysis/entry_velocity.h"
#include "analysis/sky_mapping.h"
#include "analysis/stream_radiant.h"
#include "astro/clip_time.h"
#include "astro/lens_model.h"
#include "astro/sun_newcomb.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// The lens model of the current profile and the clip's time.
class StateSkyMapping : public SkyMapping {
 public:
  // The mapping holds references only, so it must not outlive the state or the ClipSky it was
  // built from.
  StateSkyMapping(AnalysisLayerState& state, const ClipSky& sky) : state_(state), sky_(sky) {}
  void pixelToHorizontal(double x, double y, double* az, double* ev) const override {
    // Pixel to horizontal uses the state's current profile, frame size and lens, not the clip's
    // sky.
    kv2::pixelToHorizontal(state_.settings.profile, state_.settings.cx, state_.settings.cy,
                           &state_.astro.lens, x, y, az, ev);
  }
  void horizontalToEquatorial(double az, double ev, double* ra, double* dec) const override {
    sky_.toEquatorial(az, ev, ra, dec);
  }
  void equatorialToHorizontal(double ra, double dec, double* az, double* ev) const override {
    sky_.toHorizontal(ra, dec, az, ev);
  }
  bool projectToPixel(double az, double ev, double* x, double* y) const override {
    return kv2::projectToPixel(state_.settings.profile, state_.settings.cx, state_.settings.cy,
                               &state_.astro.lens, az, ev, x, y) != 0;
  }

 private:
  AnalysisLayerState& state_;
  const ClipSky& sky_;
};

bool validObject(AnalysisLayerState& state, int row) {
  // A missing object table, an out-of-range line or a deleted line all count as no object.
  return state.objects && row >= 0 && row < state.objects->lineCount() &&
         state.objects->IsLinePresent(row);
}

void clearStreamSelection(CKTABLE& streams) {
  for (int s = 0; s < streams.lineCount(); ++s)
    if (streams.IsLinePresent(s)) streams.SetUnsigned(s, StreamCol::sel, 0);
}

void summarise(AnalysisLayerState& state, int clip) {
  // A negative clip line or an unset hook skips the summary.
  if (clip >= 0 && state.reclass.clipSummary) state.reclass.clipSummary(state, clip);
}

int save(AnalysisLayerState& state) {
  // Without a saveRecord hook, nothing is saved and 0 is returned.
  return state.reclass.saveRecord ? state.reclass.saveRecord(state) : 0;
}

// The start point, and the end point on the radiant of a chosen stream.
void placeTrajectory(AnalysisLayerState& state, int row, const ClipSky& sky,
                     const StreamMatch* match) {
  placePoint(*state.objects, row, 1, sky, pointHeights(state));
  // Without a chosen stream, only the start point is placed.
  if (match && match->stream >= 0)
    placeEndOnRadiant(*state.objects, row, sky, match->ra, match->dec);
}

int matchAndPlace(AnalysisLayerState& state, int row, const ClipSky& sky) {
  StreamMatch match;
  // A null log and -1 in place of a stream row let classifyStream make its own choice without
  // writing a log.
  const int chosen = classifyStream(*state.objects, row, *state.streams, sky,
                                    streamParams(state.settings), nullptr, -1, &match);
  if (chosen) placeTrajectory(state, row, sky, &match);
  return chosen;
}

void defaultLoadClip(AnalysisLayerState& state, int clip) {
  CKTABLE& clips = *state.clips;
  state.currentClip = clip;
  ClipTime& t = state.astro.clipTime;
  t.year = clips.GetInt(clip, ClipCol::y);
  t.month = clips.GetInt(clip, ClipCol::mo);
  t.day = clips.GetInt(clip, ClipCol::d);
  t.hour = clips.GetInt(clip, ClipCol::h);
  t.minute = clips.GetInt(clip, ClipCol::m);
  t.second = clips.GetFloat(clip, ClipCol::s);
  t.offset = clips.GetInt(clip, ClipCol::tz);
  // The clip time is completed using the leap seconds and the site's longitude; clipSky reads the
  // results.
  updateClipTime(state.astro.leapSeconds, state.settings.profile.p_lng, &t);
}

}  // namespace

// Without the application's clip selection a clip is made current with its
// clip time only; no summary, no record.
ReclassHooks defaultReclassHooks() {
  ReclassHooks hooks;
  // Only loadClip is filled in, so summarise and save do nothing with these hooks.
  hooks.loadClip = defaultLoadClip;
  return hooks;
}

ClipSky clipSky(AnalysisLayerState& state) {
  ClipSky sky;
  const ClipTime& t = state.astro.clipTime;
  sky.cache = &state.astro.precession;
  sky.mjdTt = t.mjdTt;
  sky.lstDeg = t.lstDeg;
  sky.lng = state.settings.profile.p_lng;
  sky.lat = state.settings.profile.p_lat;
  sky.alt = state.settings.profile.p_alt;
  // The solar longitude comes from the clip's TT Julian date.
  sky.solarLongitude = solarLongitude(t.jdTt);
  return sky;
}

PointHeights pointHeights(const AnalysisLayerState& state) {
  return PointHeights{state.settings.a_km1, state.settings.a_km2};
}

// Used for a new row at the end of a run. Unlike reclassObject, it logs and estimates the entry
// velocity, but it neither summarises nor saves.
int classifyAndPlaceObject(AnalysisLayerState& state, int row, FILE* log) {
  CKTABLE& objects = *state.objects;
  const ClipSky sky = clipSky(state);
  classifyType(objects, row, typeThresholds(state.settings));
  StreamMatch match;
  const int chosen = classifyStream(objects, row, *state.streams, sky, streamParams(state.settings),
                                    log, -1, &match);
  placeTrajectory(state, row, sky, chosen ? &match : nullptr);
  estimateEntryVelocity(objects, row, sky, state.settings.a_h0, state.settings.a_h100, log);
  return chosen;
}

void selectObject(AnalysisLayerState& state, int row) {
  // An invalid row clears the selection instead of keeping the previous one.
  if (!validObject(state, row)) {
    state.currentObject = -1;
    return;
  }
  state.currentObject = row;
  if (!state.streams) return;
  CKTABLE& o = *state.objects;
  CKTABLE& streams = *state.streams;
  const double lambda = clipSky(state).solarLongitude;
  const std::string cls = o.GetTextOrEmpty(row, ObjCol::class_);
  for (int s = 0; s < streams.lineCount(); ++s) {
    if (!streams.IsLinePresent(s)) continue;
    // Row 0 gets dsol 0. Other rows get the signed difference wrapped to ±180; for example, lambda
    // 10 and solp 350 give -340, which wraps to 20.
    const double dsol = s == 0 ? 0.0 : wrapSigned180(lambda - streams.GetFloat(s, StreamCol::solp));
    streams.SetFloat(s, StreamCol::dsol, static_cast<float>(dsol));
    streams.SetFloat(s, StreamCol::dvg_pct, 0.0f);
    streams.SetFloat(s, StreamCol::vgc, 0.0f);
    streams.SetFloat(s, StreamCol::dR, 0.0f);
    streams.SetInt(s, StreamCol::valid, 1);
    // The stream whose code equals the object's class is selected and shows the object's dv, Vo
    // and dr. Every other row is zeroed, so no earlier object's values remain.
    const bool own = cls == streams.GetTextOrEmpty(s, StreamCol::code);
    streams.SetUnsigned(s, StreamCol::sel, own ? 1 : 0);
    if (own) {
      streams.SetFloat(s, StreamCol::dvg_pct, o.GetFloat(row, ObjCol::dv));
      streams.SetFloat(s, StreamCol::vgc, o.GetFloat(row, ObjCol::Vo));
      streams.SetFloat(s, StreamCol::dR, o.GetFloat(row, ObjCol::dr));
    }
  }
}

int reclassObject(AnalysisLayerState& state, int row) {
  // Re-classing needs the stream table; without it nothing changes and 0 is returned.
  if (!validObject(state, row) || !state.streams) return 0;
  // The sky is taken from the clip time currently loaded, not from the row's own clip.
  const ClipSky sky = clipSky(state);
  classifyType(*state.objects, row, typeThresholds(state.settings));
  const int chosen = matchAndPlace(state, row, sky);
  // The summary goes to the object's own clip, read from cline.
  summarise(state, state.objects->GetInt(row, ObjCol::cline));
  save(state);
  return chosen;
}

int reclassAll(AnalysisLayerState& state) {
  if (!state.clips || !state.objects || !state.streams) return 0;
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  int done = 0;
  for (int clip = 0; clip < clips.lineCount(); ++clip) {
    if (!clips.IsLinePresent(clip)) continue;
    // Each clip is loaded first, so the sky and selectObject's solar longitude come from that
    // clip's time.
    state.reclass.loadClip(state, clip);
    const ClipSky sky = clipSky(state);
    int row = clips.GetInt(clip, ClipCol::oline);
    // The chain starts at the clip's oline and follows olinenext until it reaches a negative line.
    // The steps count bounds the walk, so a cycle cannot loop forever.
    for (int steps = 0; row >= 0; ++steps) {
      if (row >= objects.lineCount() || !objects.IsLinePresent(row) ||
          steps > objects.lineCount()) {
        // A broken chain ends only this clip's walk; the clip is still saved and counted.
        ShowMessage("Object chain is broken at line %d", row);
        break;
      }
      selectObject(state, row);
      classifyType(objects, row, typeThresholds(state.settings));
      matchAndPlace(state, row, sky);
      // The summary is redone after each object, so it follows every class change.
      summarise(state, clip);
      row = objects.GetInt(row, ObjCol::olinenext);
    }
    save(state);
    // done counts clips, not objects.
    ++done;
  }
  uiHooks().refreshPage(PageId::All);
  return done;
}

int chooseStream(AnalysisLayerState& state, int streamRow) {
  const int row = state.currentObject;
  if (!validObject(state, row) || !state.streams || streamRow < 0 ||
      streamRow >= state.streams->lineCount() || !state.streams->IsLinePresent(streamRow))
    return 0;
  CKTABLE& o = *state.objects;
  CKTABLE& streams = *state.streams;
  // All sel flags are cleared before the chosen stream's flag is set, so only that row ends up
  // selected.
  clearStreamSelection(streams);
  o.SetUnsigned(row, ObjCol::m, 1);
  o.SetText(row, ObjCol::class_, streams.GetTextOrEmpty(streamRow, StreamCol::code));
  const int clip = o.GetInt(row, ObjCol::cline);
  summarise(state, clip);
  streams.SetUnsigned(streamRow, StreamCol::sel, 1);
  const ClipSky sky = clipSky(state);
  StreamMatch match;
  // Passing streamRow makes classifyStream test the chosen stream. When that fails, only the start
  // point is placed.
  const int passed = classifyStream(o, row, streams, sky, streamParams(state.settings), nullptr,
                                    streamRow, &match);
  placeTrajectory(state, row, sky, passed ? &match : nullptr);
  // The class may have fallen back to "spo": the summary follows it.
  summarise(state, clip);
  uiHooks().refreshPage(PageId::All);
  save(state);
  return passed;
}

int chooseEClass(AnalysisLayerState& state, int eClassRow) {
  const int row = state.currentObject;
  if (!validObject(state, row) || !state.eClasses || eClassRow < 0 ||
      eClassRow >= state.eClasses->lineCount() || !state.eClasses->IsLinePresent(eClassRow))
    return 0;
  // An event class is not a stream, so every stream selection is cleared.
  if (state.streams) clearStreamSelection(*state.streams);
  CKTABLE& o = *state.objects;
  o.SetUnsigned(row, ObjCol::m, 1);
  o.SetText(row, ObjCol::class_, state.eClasses->GetTextOrEmpty(eClassRow, EClassCol::e_class));
  summarise(state, o.GetInt(row, ObjCol::cline));
  save(state);
  uiHooks().refreshPage(PageId::All);
  return 1;
}

int setPointFromPixel(AnalysisLayerState& state, int which, double x, double y) {
  const int row = state.currentObject;
  // which is 1 for the start point or 2 for the other point; any other value is refused.
  if (!validObject(state, row) || (which != 1 && which != 2)) return 0;
  const ClipSky sky = clipSky(state);
  // The mapping refers to the local sky, which lives only until this call returns.
  const StateSkyMapping mapping(state, sky);
  setPointFromPixel(*state.objects, row, which, x, y, mapping, sky, pointHeights(state));
  uiHooks().refreshPage(PageId::All);
  // The pages are refreshed before saving here, and the result of save is not checked.
  save(state);
  return 1;
}

}  // namespace kv2
