// Stream and object tables for the classification tests, a fixed sky, and
// meteor rows built backwards from a radiant so that their geometry and
// angular velocity are known.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/clip_sky.h"
#include "analysis/sky_vector.h"
#include "analysis/stream_matching.h"
#include "analysis/stream_radiant.h"
#include "astro/station_geometry.h"
#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "tests/support/recording_ui.h"

namespace kv2::test {

struct StreamDef {
  const char* code;
  double solp, sol1, sol2, rap, decp, vg;
  double dra = 0, ddec = 0, dvg = 0, sdr = 1.5, sdv = 1.5;
};

class ClassificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStringPool();
    streams = CreateTable(streamSchema);
    objects = CreateTable(objectSchema);
    const int spo = streams->AppendLine();
    streams->SetText(spo, StreamCol::code, "spo");
    streams->SetUnsigned(spo, StreamCol::in_use, 1);
    sky.cache = &cache;
    sky.mjdTt = 61264.5;  // 2026-08-13
    sky.lstDeg = 20;
    sky.lng = 139;
    sky.lat = 35;
    sky.alt = 30;
    sky.solarLongitude = 140;
  }
  void TearDown() override {
    FreeTable(streams);
    FreeTable(objects);
    resetStringPool();
  }

  int addStream(const StreamDef& d) {
    const int s = streams->AppendLine();
    streams->SetText(s, StreamCol::code, d.code);
    streams->SetUnsigned(s, StreamCol::in_use, 1);
    const std::pair<int, double> values[] = {
        {StreamCol::solp, d.solp}, {StreamCol::sol1, d.sol1}, {StreamCol::sol2, d.sol2},
        {StreamCol::rap, d.rap},   {StreamCol::decp, d.decp}, {StreamCol::vg, d.vg},
        {StreamCol::dra, d.dra},   {StreamCol::ddec, d.ddec}, {StreamCol::dvg, d.dvg},
        {StreamCol::sdr, d.sdr},   {StreamCol::sdv, d.sdv}};
    for (const auto& [c, v] : values) streams->SetFloat(s, c, static_cast<float>(v));
    return s;
  }

  // The radiant the matching sees for stream row s on the sky's day.
  void apparentRadiant(int s, double* ra, double* dec, double* vInf) {
    double r, d, az, ev;
    streamRadiant(*streams, s, sky.solarLongitude, &r, &d);
    sky.toHorizontal(r, d, &az, &ev);
    const double dsol = wrapSigned180(sky.solarLongitude - streams->GetFloat(s, StreamCol::solp));
    const double v = streams->GetFloat(s, StreamCol::vg) +
                     streams->GetFloat(s, StreamCol::dvg) * dsol * 365.25 / 360;
    ev = zenithAttractedElevation(ev, v, vInf);
    sky.toEquatorial(az, ev, ra, dec);
  }

  // A meteor row whose start lies D degrees from the radiant (ra, dec) along
  // position angle pa, ending 6 degrees further on, its great circle moved
  // off the radiant by `off` degrees, and its angular velocity that of an
  // entry speed `speed` (km/s) by the velocity model. reversed: it flies
  // towards the radiant instead.
  int meteorRow(double ra, double dec, double D, double pa, double speed, double off = 0,
                bool reversed = false) {
    double raS, decS, raE, decE;
    // Move the path sideways by `off`: a point off the radiant at right angles.
    double raO = ra, decO = dec;
    if (off != 0) destinationPoint(ra, dec, pa + 90, off, &raO, &decO);
    destinationPoint(raO, decO, pa, D, &raS, &decS);
    destinationPoint(raO, decO, pa, D + 6, &raE, &decE);
    if (reversed) {
      std::swap(raS, raE);
      std::swap(decS, decE);
    }
    const int row = objects->AppendLine();
    Vec3 pole = cross(unitVector(raS, decS), unitVector(raE, decE));
    const double n = norm(pole);
    pole = {pole.x / n, pole.y / n, pole.z / n};
    double raP, dcP, az1, ev1, az2, ev2;
    toRaDec(pole, &raP, &dcP);
    sky.toHorizontal(raS, decS, &az1, &ev1);
    sky.toHorizontal(raE, decE, &az2, &ev2);
    const double Dstart = angleBetween(raS, decS, ra, dec);
    const double av1 = angularVelocityFor(speed, ev1, Dstart);
    const std::pair<int, double> values[] = {
        {ObjCol::ra1, raS},   {ObjCol::dc1, decS},  {ObjCol::ra2, raE},   {ObjCol::dc2, decE},
        {ObjCol::raP, raP},   {ObjCol::dcP, dcP},   {ObjCol::az1, az1},   {ObjCol::ev1, ev1},
        {ObjCol::az2, az2},   {ObjCol::ev2, ev2},   {ObjCol::av1, av1},   {ObjCol::av, av1},
        {ObjCol::sec, 0.5},   {ObjCol::cdeg, 0.02}, {ObjCol::h1, -1},     {ObjCol::h2, -1},
        {ObjCol::lng1, -999}, {ObjCol::lat1, -999}, {ObjCol::lng2, -999}, {ObjCol::lat2, -999}};
    for (const auto& [c, v] : values) objects->SetFloat(row, c, static_cast<float>(v));
    objects->SetInt(row, ObjCol::pix, 400);
    objects->SetText(row, ObjCol::class_, "spo");
    return row;
  }

  // The angular velocity (deg/s) at which the velocity model gives `speed`.
  double angularVelocityFor(double speed, double ev1, double D) {
    double lo = 0, hi = 200;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      double H1;
      const double v = entryVelocityFromAngularVelocity(mid, ev1, D, params, &H1);
      if (std::isfinite(v) && v > 0 && v < speed && H1 > 0)
        lo = mid;
      else
        hi = mid;
    }
    return 0.5 * (lo + hi);
  }

  std::string cls(int row) { return objects->GetTextOrEmpty(row, ObjCol::class_); }

  ScopedRecordingUi ui;
  CKTABLE* streams = nullptr;
  CKTABLE* objects = nullptr;
  PrecessionMatrix cache;
  ClipSky sky;
  StreamParams params;
};

}  // namespace kv2::test
