#include "reviews/missed_ranking.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace tovek {
namespace {

// Heavier first; of equal weight, the more recently missed.
bool heavier(const MissedWeight& a, const MissedWeight& b) {
  return a.weight > b.weight || (a.weight == b.weight && a.last_miss > b.last_miss);
}

// Every miss of a sentence is at least as old as its last answer, so its misses faded by that
// age bound its weight from above, from the sentences table alone.
class WeightBound {
 public:
  WeightBound(std::int64_t now, int fade_days) : now_(now), fade_(fade_days * 86'400'000.0) {}
  double operator()(std::int64_t misses, std::int64_t last_at) const {
    return static_cast<double>(misses) /
           (1.0 + static_cast<double>(std::max<std::int64_t>(0, now_ - last_at)) / fade_);
  }
  std::int64_t now() const { return now_; }
  double fade() const { return fade_; }

 private:
  std::int64_t now_;
  double fade_;  // ms, as a real number so that the age divides without rounding
};

// The sentences missed one same number of times, the latest answered first (through the index
// of sentences by misses): within such a group the bound only falls, so merging the groups by
// their current bound gives every missed sentence in the order of its bound, without reading,
// let alone sorting, the thousands whose bound is too light to matter.
class MissGroup {
 public:
  MissGroup(Database& db, std::int64_t misses, const WeightBound& bound)
      : misses_(misses),
        rows_(std::make_unique<Statement>(db,
                                          "SELECT id, last_at FROM sentences WHERE misses > 0 "
                                          "AND misses = ?1 ORDER BY last_at DESC")) {
    rows_->bind(1, misses);
    advance(bound);
  }
  bool done() const { return done_; }
  double bound() const { return bound_; }
  std::int64_t id() const { return rows_->integer(0); }
  void advance(const WeightBound& bound) {
    done_ = !rows_->step();
    if (!done_) bound_ = bound(misses_, rows_->integer(1));
  }

 private:
  std::int64_t misses_;
  std::unique_ptr<Statement> rows_;
  bool done_ = true;
  double bound_ = 0;
};

// The miss counts of the log, the highest first, one at a time.
class MissCounts {
 public:
  explicit MissCounts(Database& db)
      : below_(db, "SELECT max(misses) FROM sentences WHERE misses > 0 AND misses < ?1") {
    read(std::numeric_limits<std::int64_t>::max());
  }
  // The next count, or none when every count has been taken.
  std::optional<std::int64_t> peek() const { return next_; }
  void take() { read(*next_); }

 private:
  void read(std::int64_t below) {
    below_.bind(1, below).step();
    next_ = below_.is_null(0) ? std::nullopt : std::optional(below_.integer(0));
    below_.reset();
  }
  Statement below_;
  std::optional<std::int64_t> next_;
};

// Sentences taken in the order of their bound, for exact weighing.
class BoundOrder {
 public:
  BoundOrder(Database& db, const WeightBound& bound) : db_(db), bound_(bound), counts_(db) {}

  // The sentence of the highest bound left, unless no sentence left has a bound of at least
  // `floor`; its bound is `bound_of_next()`.
  std::optional<std::int64_t> next(double floor) {
    // A group of m misses bounds no sentence above m: it is opened only once it might hold
    // the heaviest sentence left.
    while (counts_.peek() && static_cast<double>(*counts_.peek()) >= floor &&
           (heads_.empty() || static_cast<double>(*counts_.peek()) > heads_.front()->bound())) {
      open(*counts_.peek());
      counts_.take();
    }
    if (heads_.empty() || heads_.front()->bound() < floor) return std::nullopt;
    std::pop_heap(heads_.begin(), heads_.end(), lower_head);
    MissGroup* group = heads_.back();
    const std::int64_t id = group->id();
    group->advance(bound_);
    if (group->done()) {
      heads_.pop_back();
    } else {
      std::push_heap(heads_.begin(), heads_.end(), lower_head);
    }
    return id;
  }

 private:
  static bool lower_head(const MissGroup* a, const MissGroup* b) { return a->bound() < b->bound(); }
  void open(std::int64_t misses) {
    auto& group = groups_.emplace_back(std::make_unique<MissGroup>(db_, misses, bound_));
    if (group->done()) return;
    heads_.push_back(group.get());
    std::push_heap(heads_.begin(), heads_.end(), lower_head);
  }

  Database& db_;
  const WeightBound& bound_;
  MissCounts counts_;
  std::vector<std::unique_ptr<MissGroup>> groups_;
  std::vector<MissGroup*> heads_;  // a heap of the groups with rows left, highest bound first
};

}  // namespace

// Taken in the order of their bound, exact weights (from the times of the sentence's misses) are
// worked out only until no sentence left can outweigh the lightest one kept: a few hundred or
// thousand of a long log's tens of thousands.
std::vector<MissedWeight> heaviest_missed(Database& db, std::int64_t now, std::size_t count,
                                          int fade_days) {
  const WeightBound bound(now, fade_days);
  BoundOrder order(db, bound);
  Statement exact(db,
                  "SELECT total(1.0 / (1.0 + max(0, ?1 - missed_at) / ?2)), "
                  "coalesce(max(missed_at), 0) FROM sentence_misses WHERE sentence = ?3");
  // A heap whose front is the lightest sentence kept.
  std::vector<MissedWeight> kept;
  const auto floor = [&] {
    return kept.size() == count ? kept.front().weight : -std::numeric_limits<double>::infinity();
  };
  while (const auto id = order.next(floor())) {
    exact.bind(1, now).bind(2, bound.fade()).bind(3, *id).step();
    kept.push_back({*id, exact.real(0), exact.integer(1)});
    exact.reset();
    std::push_heap(kept.begin(), kept.end(), heavier);
    if (kept.size() > count) {
      std::pop_heap(kept.begin(), kept.end(), heavier);
      kept.pop_back();
    }
  }
  std::sort(kept.begin(), kept.end(), heavier);
  return kept;
}

}  // namespace tovek
