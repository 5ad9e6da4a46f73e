// The ground map's redraw as panning and zooming repeat it: the whole
// display of 1400 x 900 pixels from a base map, the graticule and 500 ground
// tracks (station lines, tracks, marks), in colour and in black and white;
// and the trail map's paint with the same 500 objects and the stars. Each
// iteration is one redraw; panning without a visible pause needs well under
// 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <string>

#include "astro/calibration/star_catalogue.h"
#include "astro/ground_map.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "views/gmap_render.h"
#include "views/tmap_render.h"

namespace {

constexpr int kWidth = 1400, kHeight = 900, kTracks = 500;

// 500 objects of 50 stations spread over the map's area, each with its start
// and end over the ground and on the sky.
void fillTracks(kv2::AppState& app, double lng0, double lat0, double spread) {
  kv2::PoolStore("bench");
  app.clips = kv2::CreateTable(kv2::clipSchema);
  app.objects = kv2::CreateTable(kv2::objectSchema);
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  for (int c = 0; c < kTracks / 10; ++c) {
    const int clip = app.clips->AppendLine();
    const double lng = lng0 + (next() - 0.5) * spread, lat = lat0 + (next() - 0.5) * spread / 2;
    app.clips->SetFloat(clip, kv2::ClipCol::lng, static_cast<float>(lng));
    app.clips->SetFloat(clip, kv2::ClipCol::lat, static_cast<float>(lat));
    app.clips->SetText(clip, kv2::ClipCol::lid, "ST");
    for (int k = 0; k < 10; ++k) {
      const int o = app.objects->AppendLine();
      app.objects->SetInt(o, kv2::ObjCol::cline, clip);
      app.objects->SetUnsigned(o, kv2::ObjCol::sel, 1);
      app.objects->SetText(o, kv2::ObjCol::class_, "spo");
      const float x = static_cast<float>(lng + (next() - 0.5) * 3);
      const float y = static_cast<float>(lat + (next() - 0.5) * 3);
      app.objects->SetFloat(o, kv2::ObjCol::lng1, x);
      app.objects->SetFloat(o, kv2::ObjCol::lat1, y);
      app.objects->SetFloat(o, kv2::ObjCol::lng2, x + 0.3f);
      app.objects->SetFloat(o, kv2::ObjCol::lat2, y - 0.2f);
      const float ra = static_cast<float>(next() * 360),
                  dec = static_cast<float>(next() * 120 - 60);
      app.objects->SetFloat(o, kv2::ObjCol::ra1, ra);
      app.objects->SetFloat(o, kv2::ObjCol::dc1, dec);
      app.objects->SetFloat(o, kv2::ObjCol::ra2, ra + 5);
      app.objects->SetFloat(o, kv2::ObjCol::dc2, dec - 3);
    }
  }
}

void redraw(benchmark::State& state, const char* mapFile, double zoom, int bw) {
  kv2::resetAppState();
  kv2::AppState& app = kv2::appState();
  kv2::GroundMap map;
  if (!kv2::loadGroundMap(std::string(KV2_SOURCE_DIR) + "/data/" + mapFile, &map)) {
    state.SkipWithError("no ground map");
    return;
  }
  fillTracks(app, map.lng0, map.lat0, map.halfWidthDeg);
  app.astro.groundMap = std::move(map);
  app.settings.g_zoom = static_cast<float>(zoom);
  app.settings.BW = bw;
  kv2::GroundMapChoices choices;
  kv2::GroundMapPicture picture;
  for (auto _ : state) {
    kv2::RedrawGroundMap(app, choices, kWidth, kHeight, &picture);
    // Panning: the next redraw is a step further.
    app.settings.g_ofh += 1.0f / app.settings.g_zoom;
  }
  state.counters["tracks"] = picture.tracksDrawn;
  state.SetItemsProcessed(state.iterations());
}

void BM_GroundMapWorldColour(benchmark::State& state) { redraw(state, "GMe120n35_55.DAT", 1, 0); }
void BM_GroundMapWorldBlackAndWhite(benchmark::State& state) {
  redraw(state, "GMe120n35_55.DAT", 1, 1);
}
void BM_GroundMapJapanZoom4(benchmark::State& state) { redraw(state, "GMe136n34_16.DAT", 4, 0); }
BENCHMARK(BM_GroundMapWorldColour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroundMapWorldBlackAndWhite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroundMapJapanZoom4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrailMapWithStars(benchmark::State& state) {
  kv2::resetAppState();
  kv2::AppState& app = kv2::appState();
  fillTracks(app, 136, 35, 10);
  kv2::loadStarCatalogue(std::string(KV2_SOURCE_DIR) + "/data/Smap2000S.csv", &app.starCatalogue);
  app.settings.t_mag = 6;
  kv2::TrailMapChoices choices;
  kv2::TrailMapPicture picture;
  for (auto _ : state) {
    kv2::PaintTrailMap(app, choices, kWidth, kHeight, &picture);
    app.settings.t_ra = std::fmod(app.settings.t_ra + 1.0f, 360.0f);
  }
  state.counters["trails"] = picture.trailsDrawn;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrailMapWithStars)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
