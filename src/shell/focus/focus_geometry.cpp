/*
 * Chooses from rectangles alone where an arrow key leads, and where focus lands when there is no
 * arrow to follow. Candidates that are not ahead are dropped first; vertical moves then settle on
 * the nearest row and pick a member of it, while horizontal moves score each candidate. The
 * rectangles must share one coordinate system. The pickers return an index into the vector they
 * were given, or -1 when nothing fits.
 */
#include "shell/focus/focus_geometry.h"

#include <algorithm>
#include <cmath>

namespace telvora {

namespace {

// Overlap by more than one pixel at both ends.
bool overlapsVertically(const QRectF &a, const QRectF &b)
{
    return a.top() < b.bottom() - 1 && b.top() + 1 < a.bottom();
}

bool overlapsHorizontally(const QRectF &member, const QRectF &current)
{
    // Spans that merely touch or share one pixel do not count: 0 to 100 and 99 to 200 are apart.
    return member.left() < current.right() - 1 && member.right() > current.left() + 1;
}

qreal gap(const QRectF &current, const QRectF &candidate, FocusDirection direction)
{
    // Negative when the two overlap. Only meaningful for vertical moves, as anything but down is
    // measured as up.
    return direction == FocusDirection::down ? candidate.top() - current.bottom() : current.top() - candidate.bottom();
}

bool sameSize(const QRectF &member, const QRectF &current)
{
    // The tolerance is relative to the current item: at 100 wide it accepts widths from 85 to 115.
    return std::abs(member.width() - current.width()) <= 0.15 * current.width()
        && std::abs(member.height() - current.height()) <= 0.15 * current.height();
}

} // namespace

std::optional<FocusDirection> arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return FocusDirection::up;
    case Qt::Key_Down:
        return FocusDirection::down;
    case Qt::Key_Left:
        return FocusDirection::left;
    case Qt::Key_Right:
        return FocusDirection::right;
    default:
        return std::nullopt;
    }
}

qreal aheadDistance(const QRectF &current, const QRectF &candidate, FocusDirection direction)
{
    // Measured between centres, so a candidate that partly overlaps the current item can still be
    // ahead.
    const QPointF c = current.center();
    const QPointF n = candidate.center();
    switch (direction) {
    case FocusDirection::down:
        return n.y() - c.y();
    case FocusDirection::up:
        return c.y() - n.y();
    case FocusDirection::right:
        return n.x() - c.x();
    case FocusDirection::left:
        return c.x() - n.x();
    }
    return 0;
}

int pickDirectionalMove(const QRectF &current, const std::vector<QRectF> &candidates, FocusDirection direction)
{
    if (isVertical(direction)) {
        std::vector<QRectF> ahead;
        std::vector<int> indices;
        for (int i = 0; i < int(candidates.size()); ++i) {
            // The one-pixel threshold also drops the current item itself if it is among the
            // candidates, as its distance is 0.
            if (aheadDistance(current, candidates[i], direction) > 1) {
                ahead.push_back(candidates[i]);
                indices.push_back(i);
            }
        }
        if (ahead.empty())
            return -1;
        const int picked = pickInRow(current, ahead, direction);
        // pickInRow answers with a position in the filtered list, so it is mapped back to the
        // caller's index.
        return picked < 0 ? -1 : indices[picked];
    }

    int choice = -1;
    bool choiceAligned = false;
    qreal choiceScore = 0;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const QRectF &r = candidates[i];
        const qreal d = aheadDistance(current, r, direction);
        if (d <= 1)
            continue;
        const bool aligned = overlapsVertically(r, current);
        const qreal c = std::abs(r.center().y() - current.center().y());
        // Aligned candidates beat all others, and among them distance rules while the offset
        // breaks ties: 100 ahead and 40 off scores 1,000,040, better than 101 ahead and 0 off at
        // 1,010,000. Unaligned ones compare by squared straight distance. The two scales never
        // meet, because alignment is compared first.
        const qreal score = aligned ? d * 10'000 + c : d * d + c * c;
        if (choice < 0 || (aligned && !choiceAligned) || (aligned == choiceAligned && score < choiceScore)) {
            choice = i;
            choiceAligned = aligned;
            choiceScore = score;
        }
    }
    return choice;
}

int pickInRow(const QRectF &current, const std::vector<QRectF> &ahead, FocusDirection direction)
{
    if (ahead.empty())
        return -1;
    int nearest = 0;
    for (int i = 1; i < int(ahead.size()); ++i) {
        // A later candidate must be nearer by more than half a pixel, so gaps of 20 and 19.7 keep
        // the first.
        if (gap(current, ahead[i], direction) < gap(current, ahead[nearest], direction) - 0.5)
            nearest = i;
    }
    std::vector<int> row;
    for (int i = 0; i < int(ahead.size()); ++i) {
        // Members are compared with the nearest item only, so overlaps do not chain on into a
        // further row.
        if (i == nearest || overlapsVertically(ahead[i], ahead[nearest]))
            row.push_back(i);
    }

    // A row of items sized like the current one is treated as a grid, where the move keeps its
    // column. If no member overlaps that column, the leftmost rule below decides.
    const bool allSameSize = std::all_of(row.begin(), row.end(), [&](int i) { return sameSize(ahead[i], current); });
    if (allSameSize) {
        int column = -1;
        qreal best = 0;
        for (int i : row) {
            if (!overlapsHorizontally(ahead[i], current))
                continue;
            const qreal distance = std::abs(ahead[i].center().x() - current.center().x());
            if (column < 0 || distance < best) {
                column = i;
                best = distance;
            }
        }
        if (column >= 0)
            return column;
    }

    int leftMost = row.front();
    for (int i : row) {
        const QRectF &m = ahead[i];
        const QRectF &choice = ahead[leftMost];
        // Left edges within half a pixel count as equal, and then the wider item wins: 300 wide at
        // 40.3 beats 200 wide at 40.
        if (m.left() < choice.left() - 0.5)
            leftMost = i;
        else if (std::abs(m.left() - choice.left()) <= 0.5 && m.width() > choice.width())
            leftMost = i;
    }
    return leftMost;
}

int topLeftIndex(const std::vector<QRectF> &rects)
{
    int choice = -1;
    for (int i = 0; i < int(rects.size()); ++i) {
        if (choice < 0) {
            choice = i;
            continue;
        }
        const QRectF &r = rects[i];
        const QRectF &c = rects[choice];
        // Tops within half a pixel count as one row, where the smaller left wins.
        if (r.top() < c.top() - 0.5)
            choice = i;
        else if (std::abs(r.top() - c.top()) <= 0.5 && r.left() < c.left())
            choice = i;
    }
    return choice;
}

int rescueIndex(const std::vector<QRectF> &rects, const std::optional<QRectF> &remembered)
{
    int choice = -1;
    qreal best = 0;
    for (int i = 0; i < int(rects.size()); ++i) {
        const QRectF &r = rects[i];
        qreal score;
        if (remembered) {
            const QPointF delta = r.center() - remembered->center();
            score = delta.x() * delta.x() + delta.y() * delta.y();
        } else {
            // Without a memory the order is top first, then left. Rounding puts tops of 99.8 and
            // 100.3 in one row, so lefts of 20 and 500 score 10,000,020 and 10,000,500, and the
            // first wins.
            score = std::round(r.top()) * 100'000 + r.left();
        }
        if (choice < 0 || score < best) {
            choice = i;
            best = score;
        }
    }
    return choice;
}

bool insideOnAxis(const QRectF &item, const QRectF &box, Qt::Orientation axis)
{
    if (axis == Qt::Vertical)
        return item.top() >= box.top() - 0.5 && item.bottom() <= box.bottom() + 0.5;
    return item.left() >= box.left() - 0.5 && item.right() <= box.right() + 0.5;
}

qreal centredRowOffset(int index, qreal rowExtent, qreal viewportExtent, qreal minOffset, qreal maxOffset)
{
    // Row 5 of 100 pixels in a 500 pixel viewport gives 500 - 200 = 300, leaving 200 pixels on
    // either side.
    const qreal offset = index * rowExtent - (viewportExtent - rowExtent) / 2;
    // Content shorter than the viewport can put maxOffset below minOffset; std::clamp needs
    // ordered limits, so the minimum wins then.
    return std::clamp(offset, minOffset, std::max(minOffset, maxOffset));
}

} // namespace telvora
