#pragma once
// The geometry of remote-control focus moves, over plain rectangles (scene coordinates, logical
// pixels), so that every rule can be checked without a window. Candidates are given in tree
// order; every function answers an index into them, or -1.

#include <QRectF>

#include <optional>
#include <vector>

namespace telvora {

enum class FocusDirection { up, down, left, right };

// The direction of an arrow key (Qt::Key_Up …), none for any other key.
std::optional<FocusDirection> arrowDirection(int key);

inline bool isVertical(FocusDirection d)
{
    return d == FocusDirection::up || d == FocusDirection::down;
}

// How far the centre of `candidate` lies ahead of the centre of `current` along the move.
qreal aheadDistance(const QRectF &current, const QRectF &candidate, FocusDirection direction);

// The candidate a panel moves to from `current`: only candidates more than 1 pixel ahead count;
// horizontal moves prefer candidates overlapping `current` vertically, vertical moves pick in
// the nearest row.
int pickDirectionalMove(const QRectF &current, const std::vector<QRectF> &candidates, FocusDirection direction);

// Among candidates already ahead (up or down): the nearest row (gaps within 0.5 tie), then the
// same column when the row's items are the size of `current`, else the row's left-most item.
int pickInRow(const QRectF &current, const std::vector<QRectF> &ahead, FocusDirection direction);

// The top-most item, the left-most among tops within 0.5 of each other.
int topLeftIndex(const std::vector<QRectF> &rects);

// The item nearest (by centres) to the remembered rectangle; without one, the top-most (tops
// rounded to whole pixels), then left-most item.
int rescueIndex(const std::vector<QRectF> &rects, const std::optional<QRectF> &remembered);

// Whether `item` lies inside `box` on one axis, with 0.5 pixel to spare.
bool insideOnAxis(const QRectF &item, const QRectF &box, Qt::Orientation axis);

// The list offset that centres row `index` of rows `rowExtent` high in a viewport of
// `viewportExtent`, clamped to [minOffset, maxOffset].
qreal centredRowOffset(int index, qreal rowExtent, qreal viewportExtent, qreal minOffset, qreal maxOffset);

} // namespace telvora
