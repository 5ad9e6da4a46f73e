// CKSheet: a tabbed sheet of pages. Keeps the pages' active flags in step with
// the shown tab.
#pragma once

#include <QTabWidget>
#include <vector>

namespace kv2 {

class CKPage;

class CKSheet : public QTabWidget {
 public:
  explicit CKSheet(QWidget* parent = nullptr);

  void addPage(CKPage* page);
  int pageCount() const { return count(); }
  CKPage* page(int index) const;
  // The shown page, or null.
  CKPage* activePage() const;
  int indexOfPage(const CKPage* page) const;
  // Shows the page at index (activating it).
  void activatePage(int index);

 private:
  void onCurrentChanged(int index);

  CKPage* shown_ = nullptr;
};

}  // namespace kv2
