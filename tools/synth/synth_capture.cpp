/*
 * Formats the capture program's text files for a synthetic clip. captureRecordText gathers the
 * clip's start time, camera profile, frame size, rate, timing and detection settings as name/value
 * pairs and writes them as attributes of one XML element. captureLogHeader and captureLogFields
 * give the matching daily-log header and one comma-separated line. The fmt helpers turn numbers
 * and texts into attribute or field strings.
 */
#include "tools/synth/synth_capture.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kv2::synth {

namespace {

struct Attribute {
  std::string name;
  std::string value;
};

std::string fmtInt(long v) { return std::to_string(v); }

// Texts are written with the characters that would end or confuse a value
// as references, as the system's record writer does.
std::string fmtText(const char* text) {
  std::string r;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&':
        r += "&amp;";
        break;
      case '"':
        r += "&quot;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '\\':
        // A backslash also becomes a numeric reference, in addition to the four named entities.
        r += "&#92;";
        break;
      default:
        r += *p;
    }
  }
  return r;
}

std::string fmtFloat(double v) {
  char buf[64];
  // %f writes six decimals, so 29.97 becomes "29.970000".
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

}  // namespace

std::string captureRecordText(const ClipSpec& spec, int frames) {
  const CameraProfile& p = spec.profile;
  // The time comes first: the record patchers look for the first "y=", "mo=",
  // "d=", "h=", "m=" and "s=" in the text.
  std::vector<Attribute> a = {
      {"y", fmtInt(spec.start.year)},
      {"mo", fmtInt(spec.start.month)},
      {"d", fmtInt(spec.start.day)},
      {"h", fmtInt(spec.start.hour)},
      {"m", fmtInt(spec.start.minute)},
      {"s", fmtFloat(spec.start.second)},
      {"tz", fmtInt(spec.start.tzSeconds)},
      {"lid", fmtText(p.p_lid)},
      {"sid", fmtText(p.p_sid)},
      {"lng", fmtFloat(p.p_lng)},
      {"lat", fmtFloat(p.p_lat)},
      {"alt", fmtFloat(p.p_alt)},
      {"cx", fmtInt(spec.width)},
      {"cy", fmtInt(spec.height)},
      {"fps", fmtFloat(spec.fps)},
      {"interlaced", fmtInt(spec.interlaced ? 1 : 0)},
      {"bbf", fmtInt(spec.bbf)},
      {"frames", fmtInt(frames)},
      {"head", fmtInt(spec.head)},
      {"tail", fmtInt(spec.tail)},
      {"drop", fmtInt(0)},
      {"dlev", fmtInt(spec.dlev)},
      {"dsize", fmtInt(spec.dsize)},
      {"sipos", fmtInt(spec.sipos)},
      {"sisize", fmtInt(spec.sisize)},
      {"trig", fmtInt(1)},
      {"observer", fmtText(p.p_oname)},
      {"cam", fmtText(p.p_cam)},
      {"lens", fmtText(p.p_lens)},
      {"cap", fmtText(p.p_cap)},
      {"fourcc", videoCodecFourcc(spec.codec)},
      {"q2", "2.31 synth"},
  };
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<halcyra_record";
  for (size_t i = 0; i < a.size(); ++i) {
    // Starts a new tab-indented line before every fourth attribute, so the 32 attributes fill
    // eight lines.
    if (i % 4 == 0) text += "\n\t";
    // Values go in as given. Only the fmtText values are escaped; the fourcc and the fixed q2 text
    // go in raw.
    text += " " + a[i].name + "=\"" + a[i].value + "\"";
  }
  text += ">\n</halcyra_record>\n";
  return text;
}

std::string captureLogHeader() {
  std::string h = "no,file,kind,,year,month,day,hour,minute,second,msec,,frames,";
  // The header's empty field 13 is followed by v8 in field 14, matching the data lines.
  for (int v = 8; v < 120; ++v) h += ",v" + std::to_string(v);
  return h + "\n";
}

std::string captureLogFields(const ClipSpec& spec, const std::string& fileName, int frames) {
  const CameraProfile& p = spec.profile;
  // Indexed by the header's v numbers. Entries 0 to 7 are never written, and every value not set
  // below goes out as 0. Value v lands in field v + 6 once the running number is prepended, so
  // values[19] (the head) is field 25.
  std::vector<std::string> values(120, "0");
  values[14] = fmtInt(spec.width);
  values[15] = fmtInt(spec.height);
  values[16] = fmtFloat(spec.fps);
  values[19] = fmtInt(spec.head);
  values[20] = fmtInt(spec.tail);
  values[25] = fmtInt(spec.dsize);
  values[26] = fmtInt(spec.dlev);
  values[51] = fmtInt(spec.sipos);
  values[59] = "1";  // the line carries the camera profile
  values[74] = fmtFloat(p.p_lng);
  values[75] = fmtFloat(p.p_lat);
  values[76] = fmtFloat(p.p_alt);
  // The log keeps the time zone in hours: tzSeconds 3600 gives "1.000000".
  values[77] = fmtFloat(spec.start.tzSeconds / 3600.0);
  // Adding 360 before fmod keeps the result in [0, 360) for p_az from -180 on. For example, p_az
  // 90 gives 270, and p_az 270 gives 90.
  double back = std::fmod(p.p_az - 180.0 + 360.0, 360.0);  // counted from the opposite side
  values[78] = fmtFloat(back);
  values[79] = fmtFloat(p.p_ev);
  values[82] = fmtFloat(p.p_vx);
  values[84] = fmtFloat(p.p_rot);
  values[102] = fmtFloat(p.p_k2);
  values[103] = fmtFloat(p.p_k3);
  // The log keeps these offsets as whole numbers; lround rounds halves away from zero.
  values[104] = fmtInt(std::lround(p.p_dx));
  values[105] = fmtInt(std::lround(p.p_dy));
  values[107] = fmtFloat(p.p_yx);
  char time[128];
  std::snprintf(time, sizeof time, "%d,%d,%d,%d,%d,%d", spec.start.year, spec.start.month,
                spec.start.day, spec.start.hour, spec.start.minute,
                static_cast<int>(spec.start.second));
  // After the file name come the flag 1, an empty field, the six time fields, the spare 0, an
  // empty field and the frame count. The trailing comma together with the loop's leading comma
  // leaves field 13 empty.
  std::string line = fileName + ",1,," + time + ",0,," + fmtInt(frames) + ",";
  for (int v = 8; v < 120; ++v) line += "," + values[v];
  return line;
}

}  // namespace kv2::synth
