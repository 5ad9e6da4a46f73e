#include "astro/pages/page_profile.h"

#include "ui/navigation.h"
#include "ui/placeholder_text.h"

namespace kv2 {

CPageProfile::CPageProfile(QWidget* parent)
    : CKPage(PageId::ProfileAnalyze, kDialogId, "Profile/Analyze", "CPageProfile", parent) {
  addNavigationButtons(this, 8, 4);
  addPlaceholderText(
      this, "Profile/Analyze: the camera profile editor and the analysis of the current clip.");
}

}  // namespace kv2
