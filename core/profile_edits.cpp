/*
 * Turns the profile page's editor indexes into reads and writes of the settings. Each index maps
 * through profileEditors() either to one of the two analysis frame overrides, which are plain ints
 * in AppState, or to a SettingKey found by name. For a SettingKey, setSettingFromText parses and
 * checks the text. After a successful store, editProfileValue rebuilds what depends on the edited
 * caption. The step arrows, check boxes and adjust flags write the settings directly.
 */
#include "core/profile_edits.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "astro/calibration/photometric_fit.h"
#include "astro/clip_time.h"
#include "astro/lens_model.h"
#include "core/app_state.h"
#include "core/storage/messages.h"
#include "core/storage/profile_editors.h"
#include "core/storage/setting_values.h"

namespace kv2 {

namespace {

// The start and end frame editors map to the override ints. Every other index gives null and goes
// down the setting path.
int* frameOverride(AppState& state, int editor) {
  if (editor == kStartFrameEditor) return &state.analysisStartOverride;
  if (editor == kEndFrameEditor) return &state.analysisEndOverride;
  return nullptr;
}

// Gives null for an editor without a key or with a key name that is not known. profileEditorText
// then shows an empty text, and editProfileValue fails without setting an error.
const SettingKey* keyOf(int editor) {
  if (editor < 0 || editor >= kProfileEditorCount) return nullptr;
  const char* name = profileEditors()[editor].key;
  return name ? findSettingKey(name) : nullptr;
}

// Compares by caption, so the rebuild chosen follows the captions in the editor table, not fixed
// indexes.
bool is(int editor, const char* caption) {
  return editor >= 0 && editor < kProfileEditorCount &&
         std::strcmp(profileEditors()[editor].caption, caption) == 0;
}

}  // namespace

std::string profileEditorText(AppState& state, int editor) {
  if (int* frame = frameOverride(state, editor)) return std::to_string(*frame);
  const SettingKey* key = keyOf(editor);
  return key ? settingValueText(state.settings, *key) : std::string();
}

bool editProfileValue(AppState& state, int editor, const std::string& text, std::string* error) {
  if (editor < 0 || editor >= kProfileEditorCount) {
    if (error) *error = "no such editor";
    return false;
  }
  const ProfileEditor& def = profileEditors()[editor];
  if (int* frame = frameOverride(state, editor)) {
    // The frame overrides are no settings: the same check on a number of their own.
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || parsed < def.min || parsed > def.max) {
      if (error)
        *error = "'" + text + "' is no value for " + def.caption +
                 ": it must be a whole number from " + std::to_string(static_cast<int>(def.min)) +
                 " to " + std::to_string(static_cast<int>(def.max));
      return false;
    }
    *frame = static_cast<int>(parsed);
    return true;
  }
  const SettingKey* key = keyOf(editor);
  if (!key) return false;
  if (!setSettingFromText(state.settings, *key, text, error)) {
    // Named by the caption the user sees.
    const std::string stored = " for " + settingKeyName(*key) + ":";
    const std::size_t at = error ? error->find(stored) : std::string::npos;
    if (at != std::string::npos)
      error->replace(at, stored.size(), std::string(" for ") + def.caption + ":");
    return false;
  }
  if (is(editor, "lng")) {
    // The clip's sidereal time depends on the longitude.
    updateClipTime(state.astro.leapSeconds, state.settings.profile.p_lng, &state.astro.clipTime);
  } else if (is(editor, "k4") || is(editor, "k3") || is(editor, "k2")) {
    // Any of the three distortion terms rebuilds the radial lens table for the current frame width
    // cx.
    if (!buildRadialTable(state.settings.profile, state.settings.cx, &state.astro.lens.radial))
      FatalError("%s", kRadialTableTooSmall);
  } else if (is(editor, "levH") || is(editor, "magH") || is(editor, "levL") || is(editor, "magL")) {
    // The two level/magnitude points define the photometric line, so a change to any of the four
    // derives it again.
    deriveLine(state);
  }
  return true;
}

// The steps are powers of ten held in floats: 10 x 10 may come out a hair
// below 100, so the limits are compared with a margin of a tenth.
void stepCommonStep(AppState& state, int direction) {
  // Example: with direction -1, 0.01 is above 0.0011 and becomes 0.001, and a second step stops
  // there. Going up, 10 is below 90.9 and becomes 100, and 100 stays.
  float& step = state.settings.pstep;
  if (direction < 0 && step > 0.001f * 1.1f) step /= 10.0f;
  if (direction > 0 && step < 100.0f / 1.1f) step *= 10.0f;
}

void stepConvergenceLimit(AppState& state, int direction) {
  float& limit = state.settings.profile.p_ddpix;
  // The same stepping over 1e-7 to 0.1: with direction -1, 1e-6 becomes 1e-7, and a second step
  // stops there because 1e-7 is not above 1.1e-7.
  if (direction < 0 && limit > 0.0000001f * 1.1f) limit /= 10.0f;
  if (direction > 0 && limit < 0.1f / 1.1f) limit *= 10.0f;
}

int profileSwitch(const AppState& state, ProfileSwitch which) {
  switch (which) {
    case ProfileSwitch::Interlaced:
      // Returns the stored int as it is.
      return state.settings.p_inter;
    case ProfileSwitch::BottomFieldFirst:
      return state.settings.p_bbf;
    case ProfileSwitch::Retry:
      return state.settings.autodl;
  }
  // Reached only for a value outside the three enumerators.
  return 0;
}

void setProfileSwitch(AppState& state, ProfileSwitch which, bool on) {
  switch (which) {
    case ProfileSwitch::Interlaced:
      state.settings.p_inter = on;
      break;
    case ProfileSwitch::BottomFieldFirst:
      state.settings.p_bbf = on;
      break;
    case ProfileSwitch::Retry:
      state.settings.autodl = on;
      break;
  }
}

// Reads the flag through its raw field pointer as int32_t, so the setting named by flagKey must be
// stored in 4-byte integer form. Gives -1 also when that name is not known.
int adjustFlag(AppState& state, int editor) {
  if (editor < 0 || editor >= kProfileEditorCount || !profileEditors()[editor].flagKey) return -1;
  const SettingKey* key = findSettingKey(profileEditors()[editor].flagKey);
  return key ? *static_cast<int32_t*>(key->field(state.settings)) : -1;
}

// Does nothing for an editor without a flag or with a flag name that is not known.
void setAdjustFlag(AppState& state, int editor, bool on) {
  if (editor < 0 || editor >= kProfileEditorCount || !profileEditors()[editor].flagKey) return;
  if (const SettingKey* key = findSettingKey(profileEditors()[editor].flagKey))
    *static_cast<int32_t*>(key->field(state.settings)) = on ? 1 : 0;
}

}  // namespace kv2
