// The display flags the Plot page switches: clips bring their objects along,
// streams and E-classes the objects (and clips) of their class, "all off"
// clears everything, and each stream counts its members once.
#include "core/map_display.h"

#include <gtest/gtest.h>

#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

// Builds three streams (PER, GEM, then PER again), one E-class _plane and two clips. clipA is of
// class _plane and holds objects 0 (PER) and 1 (_plane). clipB is of class GEM and holds object 2.
// The tests rely on these object numbers.
class MapDisplay : public test::ClipStateTest {
 protected:
  void SetUp() override {
    ClipStateTest::SetUp();
    appState().streams = CreateTable(streamSchema);
    appState().eClasses = CreateTable(eClassSchema);
    for (const char* code : {"PER", "GEM", "PER"}) {
      const int s = appState().streams->AppendLine();
      appState().streams->SetText(s, StreamCol::code, code);
    }
    const int e = appState().eClasses->AppendLine();
    appState().eClasses->SetText(e, EClassCol::e_class, "_plane");
    // Two clips: PER, _plane | GEM.
    clipA = addClip("_plane", {"PER", "_plane"});
    clipB = addClip("GEM", {"GEM"});
  }

  // Appends a clip of class cls with one object per entry of classes, linked as a chain. The
  // clip's oline names the first object, each object's olinenext names the next, and -1 ends the
  // chain. Each object's cline points back to the clip.
  int addClip(const char* cls, std::initializer_list<const char*> classes) {
    const int c = clips().AppendLine();
    clips().SetText(c, ClipCol::class_, cls);
    int previous = -1;
    // Preset to -1 so a clip given no classes keeps an empty chain.
    clips().SetInt(c, ClipCol::oline, -1);
    for (const char* name : classes) {
      const int o = objects().AppendLine();
      objects().SetText(o, ObjCol::class_, name);
      objects().SetInt(o, ObjCol::cline, c);
      objects().SetInt(o, ObjCol::olinenext, -1);
      // The first object becomes the chain head; each later one is hung on the previous object's
      // olinenext.
      if (previous < 0)
        clips().SetInt(c, ClipCol::oline, o);
      else
        objects().SetInt(previous, ObjCol::olinenext, o);
      previous = o;
    }
    return c;
  }

  // Lists the present object lines whose sel cell is nonzero, in line order, which is how the
  // tests see what a display switch turned on.
  std::vector<int> shownObjects() {
    std::vector<int> shown;
    for (int o = 0; o < objects().lineCount(); ++o)
      if (objects().IsLinePresent(o) && objects().GetUnsigned(o, ObjCol::sel)) shown.push_back(o);
    return shown;
  }

  int clipA = -1, clipB = -1;
};

TEST_F(MapDisplay, AllDispAndAllOffSwitchEveryTable) {
  setAllDisplay(state(), true);
  EXPECT_EQ(clips().GetUnsigned(clipA, ClipCol::disp), kClipDisplayAll);
  EXPECT_EQ(shownObjects().size(), 3u);
  EXPECT_EQ(state().streams->GetUnsigned(1, StreamCol::disp), 1u);
  EXPECT_EQ(state().eClasses->GetUnsigned(0, EClassCol::disp), 1u);
  setAllDisplay(state(), false);
  EXPECT_EQ(clips().GetUnsigned(clipB, ClipCol::disp), 0u);
  EXPECT_TRUE(shownObjects().empty());
  EXPECT_EQ(state().streams->GetUnsigned(1, StreamCol::disp), 0u);
  EXPECT_EQ(state().eClasses->GetUnsigned(0, EClassCol::disp), 0u);
}

TEST_F(MapDisplay, AClipBringsItsObjectsAlongAndNoOthers) {
  setAllDisplay(state(), false);
  setClipDisplay(state(), clipA, 1);
  // Only clipA's objects 0 and 1 show; clipB's object 2 stays off.
  EXPECT_EQ(shownObjects(), (std::vector<int>{0, 1}));
  setClipDisplay(state(), clipA, 0);
  EXPECT_TRUE(shownObjects().empty());
  // One object on its own after "all off".
  setObjectDisplay(state(), 2, true);
  EXPECT_EQ(shownObjects(), (std::vector<int>{2}));
}

TEST_F(MapDisplay, StreamsAndEClassesSwitchTheObjectsOfTheirClass) {
  setAllDisplay(state(), false);
  setStreamDisplay(state(), 1, true);  // GEM
  EXPECT_EQ(shownObjects(), (std::vector<int>{2}));
  EXPECT_EQ(state().streams->GetUnsigned(1, StreamCol::disp), 1u);
  setEClassDisplay(state(), 0, true);  // _plane: the object and the clip of that class
  // Object 1 is of class _plane, and so is clipA, whose disp also turns on. clipA's PER object 0
  // stays off, so switching an E-class does not pull in the rest of a clip's objects.
  EXPECT_EQ(shownObjects(), (std::vector<int>{1, 2}));
  EXPECT_NE(clips().GetUnsigned(clipA, ClipCol::disp), 0u);
  setEClassDisplay(state(), 0, false);
  EXPECT_EQ(shownObjects(), (std::vector<int>{2}));
  EXPECT_EQ(clips().GetUnsigned(clipA, ClipCol::disp), 0u);
}

TEST_F(MapDisplay, MembersCountForTheFirstStreamOfTheirCode) {
  // The extra PER object has no clip. PER then has objects 0 and 3, so stream 0 counts 2, the
  // duplicate PER stream 2 counts 0, and GEM's stale 7 becomes 1.
  const int extra = objects().AppendLine();
  objects().SetText(extra, ObjCol::class_, "PER");
  state().streams->SetInt(1, StreamCol::cnt, 7);  // a stale count is replaced
  countStreamMembers(state());
  EXPECT_EQ(state().streams->GetInt(0, StreamCol::cnt), 2);
  EXPECT_EQ(state().streams->GetInt(1, StreamCol::cnt), 1);
  EXPECT_EQ(state().streams->GetInt(2, StreamCol::cnt), 0);
}

}  // namespace
}  // namespace kv2
