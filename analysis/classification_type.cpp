/*
 * Picks a type class for an object row from its lit pixels, duration, angular velocity and
 * great-circle residual, using thresholds read from the settings, and writes the class name back
 * to the row.
 */
#include "analysis/classification_type.h"

#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

TypeThresholds typeThresholds(const Settings& s) {
  return TypeThresholds{s.c_tmin, s.c_smax, s.c_vmax, s.c_vmin, s.c_cmax};
}

// The tests run in a fixed order, so a short object is noise or a flash whatever its speed: sec
// 0.04 under tmin 0.06 with pix 60 over smax 50 gives a flash.
TypeClass typeClassOf(int pix, float sec, float av, float cdeg, const TypeThresholds& t) {
  if (pix <= 0) return kTypeNone;
  if (sec < t.tmin) return pix > t.smax ? kTypeFlash : kTypeNoise;
  if (av > t.vmax) return kTypeFast;
  if (av < t.vmin) return kTypeSlow;
  if (cdeg > t.cmax) return kTypeCurve;
  return kTypeSpo;
}

void classifyType(CKTABLE& objects, int row, const TypeThresholds& t) {
  const TypeClass c =
      typeClassOf(objects.GetInt(row, ObjCol::pix), objects.GetFloat(row, ObjCol::sec),
                  objects.GetFloat(row, ObjCol::av), objects.GetFloat(row, ObjCol::cdeg), t);
  objects.SetText(row, ObjCol::class_, kTypeClassNames[c]);
}

}  // namespace kv2
