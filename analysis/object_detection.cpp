/*
 * Finds the objects of one frame or field. labelStep scans the lit pixels row by row and has a
 * Labeller open, grow and merge labels; each label is a linked list of pixels kept in LabelWork's
 * head, tail, next and count arrays. detectStep measures each label above minPix with
 * measureObject, marks the object's centre in trackImage and stores it in the step's slots while
 * tracking the largest object. Labeller::clear must run before the next step, because labelStep
 * takes any non-zero label as already assigned.
 */
#include "analysis/object_detection.h"

#include <algorithm>

#include "analysis/frame_acquisition.h"

namespace kv2 {

namespace {

constexpr int kWindowAhead = 16;   // columns to the right and rows below, exclusive
constexpr int kWindowBehind = 16;  // columns to the left on later rows, inclusive
constexpr int kBoxMargin = 2;      // the measuring box is the bounding box widened by this

class Labeller {
 public:
  explicit Labeller(LabelWork& w) : w_(w) {}

  int next() const { return next_; }

  // Gives pixel p a new label; 0 when the label numbers are used up.
  int open(uint32_t p) {
    // Label 0 means unlabelled, so numbering starts at 1 and open returns 0 once next_ reaches
    // kMaxLabels.
    if (next_ >= kMaxLabels) return 0;
    const int L = next_++;
    w_.label[p] = static_cast<uint16_t>(L);
    w_.count[L] = 1;
    w_.head[L] = w_.tail[L] = p;
    return L;
  }

  void add(int L, uint32_t p) {
    const int M = w_.label[p];
    if (M == L) return;
    if (M == 0) {
      append(L, p);
      return;
    }
    // Merge M into L, keeping M's pixels in their order.
    uint32_t q = w_.head[M];
    // The walk is bounded by count[M], not by an end marker, because append never resets next of a
    // list's tail.
    for (int n = w_.count[M]; n > 0; --n) {
      const uint32_t following = w_.next[q];
      append(L, q);
      q = following;
    }
    // M's number is not reused; a count of 0 makes clear and detectStep skip it, because its
    // pixels now belong to L.
    w_.count[M] = 0;
  }

  // Clears the labels of this step so the image is empty for the next one.
  void clear() {
    // Only labelled pixels are visited, not the whole image, so clearing costs no more than
    // labelling did.
    for (int L = 1; L < next_; ++L) {
      uint32_t q = w_.head[L];
      for (int n = w_.count[L]; n > 0; --n) {
        w_.label[q] = 0;
        q = w_.next[q];
      }
      w_.count[L] = 0;
    }
    next_ = 1;
  }

 private:
  // Links p after L's tail; the new tail's next keeps whatever it held before, which count-bounded
  // walks never read.
  void append(int L, uint32_t p) {
    w_.label[p] = static_cast<uint16_t>(L);
    w_.next[w_.tail[L]] = p;
    w_.tail[L] = p;
    w_.count[L] += 1;
  }

  LabelWork& w_;
  int next_ = 1;
};

void labelStep(AnalysisRun& run, Labeller& lab, int firstRow, int rowStep) {
  const int W = run.W, H = run.H;
  const uint8_t* lit = run.litImage.data();
  const uint16_t* label = run.labels.label.data();
  // Later rows are reached by stepping rowStep from y, so in a field the window never joins pixels
  // of the other field.
  for (int y = firstRow; y < H; y += rowStep) {
    if (!run.rowLit[y]) continue;
    const size_t row = static_cast<size_t>(y) * W;
    const int yEnd = std::min(y + kWindowAhead, H);
    for (int x = 0; x < W; ++x) {
      const uint32_t p = static_cast<uint32_t>(row + x);
      if (lit[p] == 0) continue;
      int L = label[p];
      // An unlabelled pixel opens a label; when labels are used up, the pixel and its window are
      // skipped.
      if (L == 0 && (L = lab.open(p)) == 0) continue;
      const int xEnd = std::min(x + kWindowAhead, W);
      for (int xx = x + 1; xx < xEnd; ++xx)
        if (lit[row + xx]) lab.add(L, static_cast<uint32_t>(row + xx));
      // Later rows span x-16 .. x+15; for example, x = 5 gives columns 0 .. 20 after clipping at
      // 0.
      const int x0 = std::max(x - kWindowBehind, 0);
      const int x1 = std::min(x + kWindowAhead - 1, W - 1);
      for (int yy = y + rowStep; yy < yEnd; yy += rowStep) {
        if (!run.rowLit[yy]) continue;
        const size_t r = static_cast<size_t>(yy) * W;
        for (int xx = x0; xx <= x1; ++xx)
          if (lit[r + xx]) lab.add(L, static_cast<uint32_t>(r + xx));
      }
    }
  }
}

// Measures in two passes: the pixel list gives the peak b, the count bm at or above maxLev and the
// bounding box; the box, widened by 2, then gives the background-subtracted light sum and centre
// over this step's rows only.
void measureObject(const AnalysisRun& run, int L, int firstRow, int rowStep, FieldObject& o) {
  const LabelWork& w = run.labels;
  const int W = run.W, H = run.H;
  const uint8_t* lit = run.litImage.data();
  int b = 0, bm = 0;
  int xmin = W, xmax = -1, ymin = H, ymax = -1;
  uint32_t q = w.head[L];
  for (int n = w.count[L]; n > 0; --n) {
    const int v = lit[q];
    const int x = static_cast<int>(q % W), y = static_cast<int>(q / W);
    b = std::max(b, v);
    if (v >= run.params.maxLev) ++bm;
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
    q = w.next[q];
  }
  const int x0 = std::max(xmin - kBoxMargin, 0), x1 = std::min(xmax + kBoxMargin, W - 1);
  // Example for the adjustment below: firstRow 1, rowStep 2, ymin 1 clips y0 to 0, (0 - 1) % 2 is
  // -1, so y0 becomes 1.
  int y0 = std::max(ymin - kBoxMargin, 0);
  const int y1 = std::min(ymax + kBoxMargin, H - 1);
  // Clipping at the top edge may land on the other field's row.
  if ((y0 - firstRow) % rowStep != 0) ++y0;

  double lsum = 0, sx = 0, sy = 0, sw = 0;
  for (int y = y0; y <= y1; y += rowStep) {
    const size_t row = static_cast<size_t>(y) * W;
    for (int x = x0; x <= x1; ++x) {
      const size_t i = row + x;
      const double v = static_cast<double>(static_cast<float>(run.curGrey[i]) - run.background[i]);
      // The light sum counts only lit pixels, but the centre weighs every pixel above background.
      if (lit[i]) lsum += v;
      if (v > 0) {
        sx += x * v;
        sy += y * v;
        sw += v;
      }
    }
  }
  o = FieldObject{};
  // A field covers every other row, so its sum is scaled by rowStep.
  o.Lsum = lsum * rowStep;
  if (sw > 0) {
    o.xc = sx / sw;
    o.yc = sy / sw;
  } else {
    // With no pixel above background, the centre falls back to the middle of the box.
    o.xc = (x0 + x1) / 2.0;
    o.yc = (y0 + y1) / 2.0;
  }
  o.fno = currentFno(run);
  o.pix = w.count[L];
  o.b = b;
  o.bm = bm;
}

}  // namespace

// Every object marks trackImage even when the steps or slots are full; only storing is limited.
void detectStep(AnalysisRun& run, int firstRow, int rowStep) {
  Labeller lab(run.labels);
  labelStep(run, lab, firstRow, rowStep);
  const bool store = run.steps < kMaxSteps;
  for (int L = 1; L < lab.next(); ++L) {
    // The count must exceed minPix; a label merged into another has count 0 and is skipped.
    if (run.labels.count[L] <= run.k.minPix) continue;
    FieldObject o;
    measureObject(run, L, firstRow, rowStep, o);
    const int tx = static_cast<int>(o.xc + 0.5), ty = static_cast<int>(o.yc + 0.5);
    if (tx >= 0 && tx < run.W && ty >= 0 && ty < run.H)
      run.trackImage[static_cast<size_t>(ty) * run.W + tx] = 255;
    if (!store) continue;
    int& count = run.stepCount[run.steps];
    if (count >= kObjectsPerStep) continue;
    const int slot = run.steps * kObjectsPerStep + count;
    run.objects[slot] = o;
    count += 1;
    // Strict comparison: of equally large objects, the first stored keeps largestObject.
    if (o.pix > run.largestPix) {
      run.largestPix = o.pix;
      run.largestObject = slot;
    }
  }
  lab.clear();
}

}  // namespace kv2
